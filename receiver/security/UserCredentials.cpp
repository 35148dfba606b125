/*
 * Keeps a context's user name, clear password and optional encryption object, with m_hasCrypto
 * deciding whether the cipher getters touch m_crypto.
 */
#include "UserCredentials.h"

#include "utilities/Log/LogStream.h"

namespace SecurityNS {

UserCredentials::UserCredentials(const Ice::Identity& contextIdentity)
    : m_contextIdentity(contextIdentity), m_clearPassword("XYZ")
{
}

// The clear password is copied too, so zeroPasswords has to be called on the copy as well as on
// the original.
UserCredentials::UserCredentials(const UserCredentials& other)
    : m_contextIdentity(other.m_contextIdentity), m_username(other.m_username), m_clearPassword(other.m_clearPassword),
      m_isLocalUser(other.m_isLocalUser)
{
}

UserCredentials::~UserCredentials() = default;

const unsigned char* UserCredentials::getCypherText() const
{
    return m_hasCrypto ? m_crypto->cipherText() : nullptr;
}

std::size_t UserCredentials::getCypherTextSize() const
{
    return m_hasCrypto ? m_crypto->cipherTextSize() : 0;
}

void UserCredentials::setUsername(const QString& name)
{
    LOG_DEBUG("UserCredentials::setUsername - username = " << name.toStdString());
    m_username = name;
}

// Needs a non-null pointer: the flag is set whatever is passed, and the getters dereference
// m_crypto on its word.
void UserCredentials::setCrypto(std::shared_ptr<Utilities::Crypto> crypto)
{
    m_crypto = std::move(crypto);
    m_hasCrypto = true;
}

void UserCredentials::zeroPasswords()
{
    m_clearPassword.fill(QChar(0));
    m_crypto.reset();
    m_hasCrypto = false;
}

} // namespace SecurityNS
