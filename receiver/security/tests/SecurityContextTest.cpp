#include "receiver/security/OtherSecurityContexts.h"
#include "receiver/security/ReceiverSecurityContextFactory.h"
#include "receiver/security/testing/ScriptedSenderSecurity.h"
#include "receiver/security/testing/TlsPair.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/LogCapture.h"
#include "core/LegacyProtocol/testing/RecordingServants.h"
#include "core/LegacyProtocol/testing/TestPki.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace SecurityNS;
using Security::Testing::ScriptedSenderSecurity;

namespace {

enum class Kind { User, Pam, Anonymous, Reconnect };

struct Row {
    const char* name;
    Kind kind;
    bool alwaysPrompt;
    std::map<std::string, std::vector<SecurityStatus>> scripts;
    std::vector<std::string> missing;
    std::string deniedReason;
    // The answer of every credential prompt (both forms).
    bool promptAnswer;
    AuthenticationResult result;
    SecurityStatus status;
    // The sender's calls in order, registerReceiver and the two announcements left out.
    std::vector<std::string> calls;
    int expiredSignals;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.name;
}

const std::vector<std::string> kUserSuccess = {
    "OpenContext", "CloseContext", "OpenContext", "AuthenticateUserDomainPassword", "enableStaticPort", "Authorize"};

std::vector<Row> rows()
{
    return {
        {"UserTwoAttemptsThenSuccess", Kind::User, false, {}, {}, "none", true, AuthSuccess, Success, kUserSuccess, 0},
        {"UserAlwaysPromptOneAttempt",
         Kind::User,
         true,
         {},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "AuthenticateUserDomainPassword", "enableStaticPort", "Authorize"},
         0},
        {"UserCancelsPrompt",
         Kind::User,
         false,
         {},
         {},
         "none",
         false,
         AuthCancelled,
         Success,
         {"OpenContext", "CloseContext", "OpenContext", "CloseContext"},
         0},
        {"UserNotAllowedStopsAtOnce",
         Kind::User,
         true,
         {{"Authorize", {UserNotAllowed}}},
         {},
         "none",
         true,
         AuthNotAuthorized,
         UserNotAllowed,
         {"OpenContext", "AuthenticateUserDomainPassword", "enableStaticPort", "Authorize", "CloseContext"},
         0},
        {"UserLogonDeniedPasswordExpired",
         Kind::User,
         true,
         {{"AuthenticateUserDomainPassword", {LogonDenied}}},
         {},
         "password expired",
         true,
         AuthNotAuthenticated,
         PasswordChangeRequired,
         {"OpenContext", "AuthenticateUserDomainPassword", "getDeniedReason", "CloseContext"},
         1},
        {"UserLogonDeniedOlderSender",
         Kind::User,
         true,
         {{"AuthenticateUserDomainPassword", {LogonDenied}}},
         {"getDeniedReason"},
         "none",
         true,
         AuthNotAuthenticated,
         LogonDenied,
         {"OpenContext", "AuthenticateUserDomainPassword", "CloseContext"},
         0},
        {"UserOtherStatusIsReported",
         Kind::User,
         true,
         {{"AuthenticateUserDomainPassword", {SecurityFailure7}}},
         {},
         "none",
         true,
         AuthNotAuthenticated,
         SecurityFailure7,
         {"OpenContext", "AuthenticateUserDomainPassword", "CloseContext"},
         0},
        {"OpenContextFailsSkipsAttempt",
         Kind::User,
         false,
         {{"OpenContext", {SecurityFailure3}}},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "OpenContext", "AuthenticateUserDomainPassword", "enableStaticPort", "Authorize"},
         0},
        {"OlderSenderWithoutAnnouncementsOrStaticPort",
         Kind::User,
         true,
         {},
         {"TransmitReceiverVersion", "TransmitReceiverSyncString", "enableStaticPort"},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "AuthenticateUserDomainPassword", "Authorize"},
         0},
        {"PasswordChangeLoop",
         Kind::User,
         true,
         {{"AuthenticateUserDomainPassword", {PasswordChangeRequired, Success}},
          {"changePassword", {NewPasswordTooShort, OldPasswordInvalid, Success}}},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "AuthenticateUserDomainPassword", "changePassword", "changePassword", "changePassword",
          "AuthenticateUserDomainPassword", "enableStaticPort", "Authorize"},
         0},
        {"PasswordChangeRefusedFailsAuthentication",
         Kind::User,
         true,
         {{"AuthenticateUserDomainPassword", {PasswordChangeRequired}}, {"changePassword", {SecurityFailure14}}},
         {},
         "none",
         true,
         AuthNotAuthenticated,
         SecurityFailure14,
         {"OpenContext", "AuthenticateUserDomainPassword", "changePassword", "CloseContext"},
         0},
        {"PamSuccess",
         Kind::Pam,
         false,
         {},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "CloseContext", "OpenContext", "authenticatePam", "enableStaticPort", "Authorize"},
         0},
        {"PamCancelledNeverCallsSender",
         Kind::Pam,
         true,
         {},
         {},
         "none",
         false,
         AuthCancelled,
         Success,
         {"OpenContext", "CloseContext"},
         0},
        {"PamPasswordChangeRequired",
         Kind::Pam,
         true,
         {{"authenticatePam", {PasswordChangeRequired}}},
         {},
         "none",
         true,
         AuthNotAuthenticated,
         PasswordChangeRequired,
         {"OpenContext", "authenticatePam", "CloseContext"},
         1},
        {"PamDeniedPasswordExpired",
         Kind::Pam,
         true,
         {{"authenticatePam", {LogonDenied}}},
         {},
         "password expired",
         true,
         AuthNotAuthenticated,
         PasswordChangeRequired,
         {"OpenContext", "authenticatePam", "getDeniedReason", "CloseContext"},
         1},
        {"AnonymousSuccess",
         Kind::Anonymous,
         false,
         {},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "CloseContext", "OpenContext", "authenticateAnonymous", "enableStaticPort", "Authorize"},
         0},
        {"AnonymousDenied",
         Kind::Anonymous,
         true,
         {{"authenticateAnonymous", {LogonDenied}}},
         {},
         "none",
         true,
         AuthNotAuthenticated,
         LogonDenied,
         {"OpenContext", "authenticateAnonymous", "CloseContext"},
         0},
        {"ReconnectSuccess",
         Kind::Reconnect,
         false,
         {},
         {},
         "none",
         true,
         AuthSuccess,
         Success,
         {"OpenContext", "CloseContext", "OpenContext", "AuthenticateUsingReconnectInfo", "enableStaticPort",
          "Authorize"},
         0},
        {"ReconnectOlderSender",
         Kind::Reconnect,
         true,
         {},
         {"AuthenticateUsingReconnectInfo"},
         "none",
         true,
         AuthNotAuthenticated,
         LogonDenied,
         {"OpenContext", "CloseContext"},
         0},
        {"AuthorizeRefusedInSecondAttempt",
         Kind::Anonymous,
         false,
         {{"Authorize", {SecurityFailure9}}},
         {},
         "none",
         true,
         AuthNotAuthorized,
         SecurityFailure9,
         {"OpenContext", "CloseContext", "OpenContext", "authenticateAnonymous", "enableStaticPort", "Authorize",
          "CloseContext"},
         0},
    };
}

class Pki {
public:
    static LegacyProtocol::Testing::TestPki& get()
    {
        static LegacyProtocol::Testing::TestPki pki;
        static bool made = false;
        if (!made) {
            leaf() = pki.makeSelfSigned("sender", "localhost", {"DNS:localhost", "IP:127.0.0.1"});
            made = true;
        }
        return pki;
    }
    static LegacyProtocol::Testing::TestPki::Credential& leaf()
    {
        static LegacyProtocol::Testing::TestPki::Credential credential;
        return credential;
    }
};

class SecurityContextFixture {
public:
    explicit SecurityContextFixture(bool alwaysPrompt)
        : m_properties(std::make_shared<Utilities::PropertiesSystem>(
              "Telvane",
              std::initializer_list<PropertyInfo>{
                  {"IsAlwaysPromptCredentialsEnabled", alwaysPrompt ? "1" : "0", true, {}, "", "", "", 3, ""}})),
          m_servant(new ScriptedSenderSecurity), m_sender(new LegacyProtocol::Testing::RecordingSender)
    {
        Pki::get();
        m_tls.reset(new Security::Testing::TlsPair(Pki::leaf().certFile, Pki::leaf().keyFile));
        PropertiesGlobalAccessor::Initialize(m_properties);
        m_prx = ISenderSecurityIntfPrx::uncheckedCast(m_tls->add(m_servant, "SenderImpl"));
        m_servant->setSenderObject(m_tls->adapter->add(m_sender, Ice::stringToIdentity("Sender")));
    }
    ~SecurityContextFixture()
    {
        PropertiesGlobalAccessor::ClearInstance();
        m_tls.reset();
    }

    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
    std::unique_ptr<Security::Testing::TlsPair> m_tls;
    IceUtil::Handle<ScriptedSenderSecurity> m_servant;
    Ice::ObjectPtr m_sender;
    ISenderSecurityIntfPrx m_prx;
};

std::vector<std::string> withoutNoise(const std::vector<std::string>& calls)
{
    std::vector<std::string> kept;
    for (const auto& call : calls) {
        if (call != "registerReceiver" && call != "TransmitReceiverVersion" && call != "TransmitReceiverSyncString") {
            kept.push_back(call);
        }
    }
    return kept;
}

Ice::Identity receiverIdentity()
{
    Ice::Identity identity;
    identity.name = "ReceiverIntf";
    identity.category = "cat";
    return identity;
}

class SecurityRoadTest : public ::testing::TestWithParam<Row> {};

TEST_P(SecurityRoadTest, CallSequenceAndResult)
{
    const Row& row = GetParam();
    SecurityContextFixture fixture(row.alwaysPrompt);
    for (const auto& script : row.scripts) {
        fixture.m_servant->script(script.first, script.second);
    }
    for (const auto& operation : row.missing) {
        fixture.m_servant->setMissing(operation);
    }
    fixture.m_servant->setDeniedReason(row.deniedReason);

    std::unique_ptr<ReceiverSecurityContext> context;
    switch (row.kind) {
    case Kind::User:
        context.reset(new ReceiverSecurityContext("127.0.0.1", fixture.m_prx));
        break;
    case Kind::Pam:
        context.reset(new PamReceiverSecurityContext("127.0.0.1", fixture.m_prx));
        break;
    case Kind::Anonymous:
        context.reset(new AnonymousReceiverSecurityContext("127.0.0.1", fixture.m_prx));
        break;
    case Kind::Reconnect:
        context.reset(new ReconnectReceiverSecurityContext("127.0.0.1", fixture.m_prx, "cookie-secret"));
        break;
    }
    context->clearStoredCredentials();
    int prompts = 0, newPasswordPrompts = 0, expired = 0;
    std::vector<std::string> changePrompts;
    QObject::connect(
        context.get(),
        QOverload<bool&, std::string&, std::string&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
        [&](bool& result, std::string& user, std::string& password) {
            ++prompts;
            result = row.promptAnswer;
            user = "corp\\alice";
            password = "first-pw";
        });
    QObject::connect(context.get(), QOverload<bool&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
                     [&](bool& result) {
                         ++prompts;
                         result = row.promptAnswer;
                     });
    QObject::connect(
        context.get(), &ReceiverSecurityContext::signalGetNewPassword,
        [&](std::string host, bool& result, std::string& user, std::string& oldPassword, std::string& newPassword) {
            changePrompts.push_back(host + "|" + user + "|" + oldPassword + "|" + newPassword);
            result = true;
            if (oldPassword.empty()) {
                oldPassword = "first-pw";
            }
            newPassword = "new-pw-" + std::to_string(++newPasswordPrompts);
        });
    QObject::connect(context.get(), &ReceiverSecurityContext::signalExpiredCredentials, [&] { ++expired; });

    LogCapture log;
    const SecureConnectionResult result = context->secureConnection(receiverIdentity());

    EXPECT_EQ(result.result, row.result);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(bool(result.sender), row.result == AuthSuccess);
    context.reset();
    // The destructor closes the context a success left open.
    std::vector<std::string> expected = row.calls;
    if (row.result == AuthSuccess) {
        expected.push_back("CloseContext");
    }
    EXPECT_EQ(withoutNoise(fixture.m_servant->calls()), expected);
    EXPECT_EQ(expired, row.expiredSignals);
    // Neither a password nor the reconnect cookie ever reaches the log.
    for (const char* secret : {"first-pw", "new-pw-", "cookie-secret"}) {
        EXPECT_FALSE(log.anyLineHolds(secret)) << secret;
    }
    if (std::string(row.name) == "PasswordChangeLoop") {
        EXPECT_EQ(changePrompts,
                  (std::vector<std::string>{"127.0.0.1|corp\\alice|first-pw|", "127.0.0.1|corp\\alice|first-pw|",
                                            "127.0.0.1|corp\\alice||"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Scripts, SecurityRoadTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(SecurityRoadArgumentsTest, ContextIdUserDomainAndIdentityTravelInWireOrder)
{
    SecurityContextFixture fixture(true);
    ReceiverSecurityContext context("127.0.0.1", fixture.m_prx);
    context.clearStoredCredentials();
    QObject::connect(
        &context, QOverload<bool&, std::string&, std::string&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
        [&](bool& result, std::string& user, std::string& password) {
            result = true;
            user = "corp\\alice";
            password = "pw";
        });
    ASSERT_EQ(context.secureConnection(receiverIdentity()).result, AuthSuccess);
    ASSERT_NE(context.contextRecord(), nullptr);
    EXPECT_TRUE(context.contextRecord()->m_authenticated);
    EXPECT_EQ(context.contextRecord()->m_localAddress, L"127.0.0.1");
    const auto calls = fixture.m_servant->detailedCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TransmitReceiverVersion|20.4.2.9063"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AuthenticateUserDomainPassword|ctx-1|alice|corp|pw"), calls.end());
    EXPECT_TRUE(fixture.m_servant->calls().size() > 0);
    context.clearStoredCredentials();
}

TEST(SecurityRoadArgumentsTest, AuthorizeSuccessWithoutSenderSucceedsWithANullSender)
{
    SecurityContextFixture fixture(true);
    fixture.m_servant->setSenderObject(Ice::ObjectPrx());
    AnonymousReceiverSecurityContext context("127.0.0.1", fixture.m_prx);
    const SecureConnectionResult result = context.secureConnection(receiverIdentity());
    EXPECT_EQ(result.result, AuthSuccess);
    EXPECT_EQ(result.status, Success);
    EXPECT_FALSE(result.sender);
    // Authorize is asked once.
    const auto calls = fixture.m_servant->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Authorize"), 1);
}

TEST(StoredCredentialsTest, UsedWithoutPromptOnlyForTheSameSender)
{
    SecurityContextFixture fixture(true);
    int prompts = 0;
    const auto answer = [&](bool& result, std::string& user, std::string& password) {
        ++prompts;
        result = true;
        user = "alice";
        password = "typed";
    };
    {
        ReceiverSecurityContext first("127.0.0.1", fixture.m_prx);
        first.clearStoredCredentials();
        QObject::connect(
            &first,
            QOverload<bool&, std::string&, std::string&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
            answer);
        ASSERT_EQ(first.secureConnection(receiverIdentity()).result, AuthSuccess);
    }
    ReceiverSecurityContext same("127.0.0.1", fixture.m_prx);
    same.enableStoredCredentials();
    EXPECT_TRUE(same.useStoredCredentials());
    ReceiverSecurityContext other("other-host", fixture.m_prx);
    other.enableStoredCredentials();
    EXPECT_FALSE(other.useStoredCredentials());
    QObject::connect(
        &same, QOverload<bool&, std::string&, std::string&>::of(&ReceiverSecurityContext::signalGetUsernamePassword),
        answer);
    ASSERT_EQ(same.secureConnection(receiverIdentity()).result, AuthSuccess);
    EXPECT_EQ(prompts, 1);
    same.clearStoredCredentials();
    EXPECT_FALSE(same.useStoredCredentials());
}

TEST(CredentialTextsTest, SplitAndJoin)
{
    const ReceiverSecurityContext context("h", ISenderSecurityIntfPrx());
    struct {
        const char* text;
        const char* domain;
        const char* user;
    } cases[] = {{"corp\\alice", "corp", "alice"},
                 {"alice", "", "alice"},
                 {"a\\b\\c", "a", "b\\c"},
                 {"\\alice", "", "alice"},
                 {"d\xc3\xa9\\\xff", "d\xc3\xa9", "\xef\xbf\xbd"}};
    for (const auto& c : cases) {
        EXPECT_EQ(context.extractDomainName(c.text), c.domain) << c.text;
        EXPECT_EQ(context.extractUserName(c.text), c.user) << c.text;
    }
    EXPECT_EQ(context.constructDomainUserString("corp", "alice"), "corp\\alice");
    EXPECT_EQ(context.constructDomainUserString("", "alice"), "alice");
}

TEST(ExceptionsTest, TextsAndStatuses)
{
    EXPECT_STREQ(NotAuthenticatedException(LogonDenied).what(), "Receiver could not be authenticated.");
    EXPECT_STREQ(NotAuthorizedException(LogonDenied).what(), "Receiver not authorized to connect.");
    EXPECT_STREQ(ExpiredCredentialsException().what(), "Credentials expired.");
    EXPECT_EQ(ExpiredCredentialsException().getSecurityStatus(), PasswordChangeRequired);
    EXPECT_STREQ(BadSenderSecurityContextException(LogonDenied).what(), "Sender security context failure.");
    EXPECT_STREQ(AuthenticationCancelledException().what(), "Authentication cancelled.");
    EXPECT_EQ(SecurityContextException("x", 3).getErrorId(), 3);
    EXPECT_THROW(SecurityContextRecord::throwIfTrue(true, "t"), SecurityContextException);
    EXPECT_NO_THROW(SecurityContextRecord::throwIfTrue(false, "t"));
}

TEST(RecordTest, CopyDropsKerberosAndZeroPasswordsKeepsLength)
{
    SecurityContextRecord record(Ice::stringToIdentity("ctx"), L"10.0.0.1");
    record.m_kerberosCredential =
        std::shared_ptr<IKerberosCredential>(reinterpret_cast<IKerberosCredential*>(new int(1)),
                                             [](IKerberosCredential* p) { delete reinterpret_cast<int*>(p); });
    record.m_version = Version(1, 2, 3, 4);
    record.setClearPassword("abcde");
    std::unique_ptr<SecurityContextRecord> copy(record.clone());
    EXPECT_FALSE(copy->m_kerberosCredential);
    EXPECT_EQ(copy->m_version, Version());
    EXPECT_EQ(copy->m_localAddress, L"10.0.0.1");
    record.zeroPasswords();
    EXPECT_EQ(record.m_clearPassword, QString(5, QChar(0)));
}

struct FactoryRow {
    const char* name;
    std::vector<AuthenticationMethod> methods;
    const char* authenticatorId;
    const char* reconnectInfo;
    const char* expected; // class name, or "" for no context
};

TEST(FactoryTest, PicksTheKind)
{
    const FactoryRow table[] = {
        {"reconnect wins", {AuthMethodAnonymous}, "plug", "info", "SecurityNS::ReconnectReceiverSecurityContext"},
        {"plug-in", {AuthMethodAnonymous}, "plug", "", ""},
        {"anonymous before user",
         {AuthMethodUserDomainPassword, AuthMethodAnonymous},
         "",
         "",
         "SecurityNS::AnonymousReceiverSecurityContext"},
        {"user", {AuthMethodUserDomainPassword}, "", "", "SecurityNS::ReceiverSecurityContext"},
        {"password first", {AuthMethodPassword, AuthMethodPam2}, "", "", "SecurityNS::ReceiverSecurityContext"},
        {"pam", {AuthMethodPam2, AuthMethodPassword}, "", "", "SecurityNS::PamReceiverSecurityContext"},
        {"pam 7", {AuthMethodReserved7}, "", "", "SecurityNS::PamReceiverSecurityContext"},
        {"empty", {}, "", "", ""},
    };
    for (const auto& row : table) {
        std::unique_ptr<ReceiverSecurityContext> context(ReceiverSecurityContextFactory::createReceiverSecurityContext(
            row.methods, ISenderSecurityIntfPrx(), "h", row.authenticatorId, row.reconnectInfo));
        EXPECT_EQ(context ? context->metaObject()->className() : std::string(), row.expected) << row.name;
    }
}

} // namespace
