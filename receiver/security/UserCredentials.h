#pragma once

#include <Ice/Identity.h>
#include <QString>

#include <memory>
#include <string>

namespace Utilities {
// Holds an enciphered password; this system only carries it.
class Crypto {
public:
    virtual ~Crypto() = default;
    virtual const unsigned char* cipherText() const = 0;
    virtual std::size_t cipherTextSize() const = 0;
};
} // namespace Utilities

namespace SecurityNS {

// Who a security context authenticated, as the sender's context identity and the user's name and
// password. Not thread-safe; owned by the context that opened it.
class UserCredentials {
public:
    explicit UserCredentials(const Ice::Identity& contextIdentity);
    // The copy has no encryption object and does not close the receiver's connection.
    UserCredentials(const UserCredentials& other);
    UserCredentials& operator=(const UserCredentials&) = delete;
    virtual ~UserCredentials();

    virtual bool isMemberOfGroup(const std::string& group) const = 0;
    virtual bool isUserAdmin() const = 0;
    virtual UserCredentials* clone() const = 0;

    void enableCloseConnectionToReceiver() { m_closeConnectionToReceiver = true; }
    const unsigned char* getCypherText() const;
    std::size_t getCypherTextSize() const;
    void setUsername(const QString& name);
    void setIsLocalUser(bool isLocal) { m_isLocalUser = isLocal; }
    void setClearPassword(const QString& password) { m_clearPassword = password; }
    void setCrypto(std::shared_ptr<Utilities::Crypto> crypto);
    // Overwrites every character of the clear password with code 0 (the length stays) and drops
    // the encryption object.
    void zeroPasswords();

    Ice::Identity m_contextIdentity;
    QString m_username;
    QString m_clearPassword;
    std::shared_ptr<Utilities::Crypto> m_crypto;
    bool m_hasCrypto = false;
    bool m_isLocalUser = true;
    bool m_closeConnectionToReceiver = false;
};

} // namespace SecurityNS
