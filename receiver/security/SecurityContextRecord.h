#pragma once

#include "UserCredentials.h"

#include "utilities/Version.h"

#include <IReceiverIntf.h>

#include <cstdint>
#include <memory>
#include <string>

namespace SecurityNS {

class SenderSecurityContext;
class IKerberosCredential;

// The record of one context opened on a sender: its identity, the local address of the
// connection and whether authentication succeeded. Owned by the receiver security context.
class SecurityContextRecord : public UserCredentials {
public:
    SecurityContextRecord(const Ice::Identity& contextIdentity, const std::wstring& localAddress);
    // Copies everything but the Kerberos credential; the version starts at 0.0.0.0 again.
    SecurityContextRecord(const SecurityContextRecord& other);
    // Closes the receiver's connection forcefully when asked to; Ice failures are ignored.
    ~SecurityContextRecord() override;

    bool isMemberOfGroup(const std::string&) const override { return false; }
    bool isUserAdmin() const override { return false; }
    SecurityContextRecord* clone() const override { return new SecurityContextRecord(*this); }
    virtual void closeSession() {}
    virtual void assignUser(const QString& name);
    virtual std::shared_ptr<SenderSecurityContext> getSecurityContext() { return m_senderSecurityContext; }
    virtual void getAuthenticatorId(std::string& out) { out = m_authenticatorId; }
    virtual void setAuthenticatorId(const std::string& id) { m_authenticatorId = id; }

    // Throws SecurityContextException(text, 0) when condition holds.
    static void throwIfTrue(bool condition, const std::string& text);

    bool m_authenticated = false;
    bool m_flag1 = false;
    bool m_userAssigned = false;
    bool m_flag2 = false;
    std::int16_t m_value = 0;
    Receiver::IReceiverIntfPrx m_receiverProxy;
    std::wstring m_localAddress;
    std::wstring m_label = L"unknown";
    std::string m_authenticatorId = "Default";
    std::shared_ptr<SenderSecurityContext> m_senderSecurityContext;
    std::shared_ptr<IKerberosCredential> m_kerberosCredential;
    Version m_version;
};

} // namespace SecurityNS
