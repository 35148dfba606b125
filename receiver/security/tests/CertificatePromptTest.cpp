/*
 * Tests how a certificate question travels from a connecting thread to the person at the UI and
 * comes back as a pair of flags, accept and save. The prompt tests call promptForResponse on a
 * worker thread while the test's own thread handles Qt events and a polling timer plays the
 * person. They run on a fixture that publishes the policy as a global property. The remaining
 * tests take the pieces one by one: the lines made from a chain, self-verification, the dialog's
 * outcomes and texts, and the details panel. The widgets need a QApplication to exist before the
 * tests run.
 */
#include "receiver/security/CertificatePrompt.h"
#include "receiver/security/CertificatePromptDialog.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "Properties/testing/LogCapture.h"
#include "core/LegacyProtocol/testing/TestPki.h"
#include "platform/CertificatePanel/CertificatePanel.h"
#include "platform/Trust/Trust.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace Security;

namespace {

// What the poll timer in ask read from the dialog just before answering it. The fields keep their
// defaults when no dialog came up, which is what the accept policy row expects.
struct Shown {
    bool dialog = false;
    QStringList errors;
    QString prompt;
    QStringList visibleButtons;
};

// The dialog's answer buttons by what they mean: "deny" (No), "acceptOnce" (Yes), "acceptAlways"
// (Always Accept) and "close" (No renamed once accepting is disabled); null when not there.
QPushButton* answerButton(QDialogButtonBox* box, const QString& name)
{
    QPushButton* no = box->button(QDialogButtonBox::No);
    if (name == "deny") {
        // The No button plays two parts told apart by its text alone, so for one dialog at most
        // one of "deny" and "close" finds it.
        return no != nullptr && no->text() != "Close" ? no : nullptr;
    }
    if (name == "close") {
        return no != nullptr && no->text() == "Close" ? no : nullptr;
    }
    QPushButton* b = box->button(name == "acceptOnce" ? QDialogButtonBox::Yes : QDialogButtonBox::YesToAll);
    // isHidden asks whether the button itself was hidden, so a button that was removed and one
    // that was hidden both count as not there.
    return b != nullptr && !b->isHidden() ? b : nullptr;
}

// Asks on a worker thread while this (the UI) thread runs events; button is pressed when the
// dialog appears (empty: Escape).
std::pair<bool, bool> ask(CertificatePrompt& prompt, const CertificateChain& chain, const QString& button, Shown& shown)
{
    // A timer fires in whichever event loop this thread is running, including the nested loop of a
    // modal dialog, so it can reach the dialog while that dialog blocks the code that opened it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CertificatePromptDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        // Stopped before the dialog is touched, so that a later tick can't answer it a second time
        // while it closes.
        poll.stop();
        shown.dialog = true;
        const QString errors = dialog->findChild<QTextEdit*>("errorsTextEdit")->toPlainText();
        // Splitting an empty text would give a list holding one empty string, so no errors stays
        // an empty list.
        if (!errors.isEmpty()) {
            shown.errors = errors.split('\n');
        }
        shown.prompt = dialog->findChild<QLabel*>("certificateButtonsLabel")->text();
        auto* box = dialog->findChild<QDialogButtonBox*>("buttonBox");
        // The order of these names is the order in visibleButtons, which the policy table compares
        // as a list: deny, acceptOnce, acceptAlways.
        for (const char* name : {"deny", "acceptOnce", "acceptAlways", "close"}) {
            if (QPushButton* b = answerButton(box, name)) {
                shown.visibleButtons << name;
            }
        }
        if (button.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            QTest::mouseClick(answerButton(box, button), Qt::LeftButton);
        }
    });
    poll.start(10);
    std::atomic<bool> done{false};
    std::pair<bool, bool> answer;
    // answer is a plain variable written by the worker; it is read only after join, which makes
    // the write visible here. The atomic done serves to end the loop below.
    std::thread worker([&] {
        answer = prompt.promptForResponse(chain);
        done = true;
    });
    QElapsedTimer limit;
    limit.start();
    // The question is put on this thread, so it has to keep handling events while the worker
    // waits; joining straight away would leave both waiting for each other.
    while (!done && limit.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    worker.join();
    return answer;
}

// Makes a chain of one certificate whose CommonName equals the host, so the findings are just
// those passed in. Plain errors and the fatal one are separate fields: chainWith({}, Revoked) has
// an empty error list and is still refused.
CertificateChain chainWith(std::vector<CertificateInfo::CertificateErrors> leafErrors,
                           CertificateInfo::CertificateErrors fatal = CertificateInfo::NoError)
{
    CertificateChain chain;
    chain.host = "sender.example";
    CertificateInfo leaf;
    leaf.errors = leafErrors;
    leaf.fatalError = fatal;
    leaf.attributes["CommonName"] = "sender.example";
    leaf.derFingerprint = "aa:bb";
    chain.certificates.push_back(leaf);
    return chain;
}

// One case of the policy table: policy, chain and button go in, the rest is expected. answer holds
// accept first and save second, so {true, false} means accepted for this connection but not
// remembered. buttons and prompt are compared only in rows where dialog is true.
struct PolicyRow {
    const char* name;
    const char* policy;
    CertificateChain chain;
    const char* button;
    bool dialog;
    std::pair<bool, bool> answer;
    QStringList buttons;
    const char* prompt;
};

class CertificatePromptTest : public ::testing::Test {
protected:
    void SetUp() override { setPolicy("Prompt"); }
    // The accessor is shared by the whole process, so settings left behind would reach the tests
    // that run next.
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }
    void setPolicy(const char* policy)
    {
        PropertyInfo info;
        info.name = "Network.Certificate.VerificationPolicy";
        info.value = policy;
        // Each call publishes a new property system instead of changing a value in the old one.
        // PolicyTable builds its prompt once and then switches policies, so the prompt has to look
        // the policy up for each question.
        m_properties =
            std::make_shared<Utilities::PropertiesSystem>("Telvane", std::initializer_list<PropertyInfo>{info});
        PropertiesGlobalAccessor::Initialize(m_properties);
    }
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
};

TEST_F(CertificatePromptTest, PolicyTable)
{
    const QStringList all{"deny", "acceptOnce", "acceptAlways"};
    const QStringList closeOnly{"close"};
    // The policy is matched by exact letters: "accept" is not "Accept", so the person is still
    // asked. The deny policy and a fatal error also bring up the dialog, with Close as the only
    // button, so the person can read the reasons but has no way to accept.
    const PolicyRow table[] = {
        {"prompt accept always",
         "Prompt",
         chainWith({CertificateInfo::SelfSigned}),
         "acceptAlways",
         true,
         {true, true},
         all,
         "Do you want to connect anyway?"},
        {"prompt accept once",
         "Prompt",
         chainWith({CertificateInfo::SelfSigned}),
         "acceptOnce",
         true,
         {true, false},
         all,
         "Do you want to connect anyway?"},
        {"prompt deny",
         "Prompt",
         chainWith({CertificateInfo::SelfSigned}),
         "deny",
         true,
         {false, false},
         all,
         "Do you want to connect anyway?"},
        {"escape denies",
         "Prompt",
         chainWith({CertificateInfo::SelfSigned}),
         "",
         true,
         {false, false},
         all,
         "Do you want to connect anyway?"},
        {"letter case is prompt",
         "accept",
         chainWith({CertificateInfo::SelfSigned}),
         "acceptOnce",
         true,
         {true, false},
         all,
         "Do you want to connect anyway?"},
        {"accept policy", "Accept", chainWith({CertificateInfo::SelfSigned}), "", false, {true, false}, {}, ""},
        {"deny policy",
         "Deny",
         chainWith({CertificateInfo::SelfSigned}),
         "close",
         true,
         {false, false},
         closeOnly,
         "Connection cannot proceed due to VerificationPolicy setting of \"Deny\""},
        {"fatal",
         "Prompt",
         chainWith({}, CertificateInfo::Revoked),
         "close",
         true,
         {false, false},
         closeOnly,
         "Connection cannot proceed with fatal certificate issues."},
    };
    // One prompt serves all rows, which also shows that it remembers no answer: after
    // "acceptAlways" in the first row, the second row with an equal chain must still bring up the
    // dialog.
    CertificatePrompt prompt;
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        setPolicy(row.policy);
        LogCapture log;
        Shown shown;
        EXPECT_EQ(ask(prompt, row.chain, row.button, shown), row.answer);
        EXPECT_EQ(shown.dialog, row.dialog);
        if (row.dialog) {
            EXPECT_EQ(shown.visibleButtons, row.buttons);
            EXPECT_EQ(shown.prompt.toStdString(), row.prompt);
        } else {
            // Without a dialog the log is the one trace of the decision, so it must hold exactly
            // one warning about it and also name the finding that was passed over.
            const auto decision = log.linesWith("automatically accepted");
            ASSERT_EQ(decision.size(), 1u) << "one warning per decision";
            EXPECT_NE(decision[0].find("WARN  - "), std::string::npos) << decision[0];
            EXPECT_TRUE(log.anyLineHolds("self signed"));
        }
    }
}

// A question asked during a connect's handshake serves that connect, which gives up after its
// dial time: left unanswered that long, it closes as a refusal that is not saved, and the person's
// answer within the time is still the answer.
TEST_F(CertificatePromptTest, AQuestionLeftOpenClosesAsItsConnectGivesUp)
{
    constexpr int kDialMs = 300;
    // The second argument is a function giving the dial time in milliseconds, the limit for an
    // open question.
    CertificatePrompt prompt(QIcon(), [] { return kDialMs; });
    const CertificateChain chain = chainWith({CertificateInfo::UntrustedRoot});

    Shown answered;
    // The poll in ask runs every 10 ms, so Yes is pressed well within the 300 ms and the limit
    // must not change the answer.
    EXPECT_EQ(ask(prompt, chain, "acceptOnce", answered), std::make_pair(true, false));
    EXPECT_TRUE(answered.dialog);

    LogCapture log;
    QElapsedTimer took;
    bool shown = false;
    bool rescued = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CertificatePromptDialog*>(QApplication::activeModalWidget());
        shown = shown || dialog != nullptr;
        // The test's own end for a question that never closes.
        if (dialog != nullptr && took.elapsed() > 5000) {
            // Rejecting the dialog here also gives {false, false}, the expected answer, so this
            // flag is what tells a rescue from a dialog that closed by itself.
            rescued = true;
            dialog->reject();
        }
    });
    poll.start(10);
    std::atomic<bool> done{false};
    // Starts as accepted and saved, the opposite of what is expected, so the check can pass only
    // if the prompt really returned a refusal.
    std::pair<bool, bool> answer{true, true};
    took.start();
    std::thread worker([&] {
        answer = prompt.promptForResponse(chain);
        done = true;
    });
    while (!done && took.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    worker.join();
    const qint64 closedAfter = took.elapsed();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(rescued) << "the question stayed open " << closedAfter << " ms after its connect gave up";
    EXPECT_EQ(answer, std::make_pair(false, false));
    // Qt's default coarse timers may fire up to 5 percent early, which is 15 ms of 300; the 20 ms
    // of slack covers that.
    EXPECT_GE(closedAfter, kDialMs - 20) << "the question closed before its connect gave up";
    EXPECT_TRUE(log.anyLineHolds("is closed unanswered: the connect it served has given up"));
    // A dialog left open would be taken for the next question by the polling of later tests.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    RecordProperty("closed_after_ms", static_cast<int>(closedAfter));
}

// Five findings become four lines. The leaf gives its fatal Revoked first, then Expired and
// HostnameMismatch in their given order, and the second Expired is dropped. The issuer's fatal
// line comes last, because position in the chain counts before severity.
TEST(CertificateLinesTest, ErrorLinesByPositionFatalFirstNoDuplicates)
{
    CertificateChain chain =
        chainWith({CertificateInfo::Expired, CertificateInfo::HostnameMismatch, CertificateInfo::Expired},
                  CertificateInfo::Revoked);
    CertificateInfo issuer;
    issuer.fatalError = CertificateInfo::InvalidSignature;
    chain.certificates.push_back(issuer);
    bool fatal = false;
    const QStringList lines = CertificatePrompt::errorLines(chain, fatal);
    EXPECT_TRUE(fatal);
    EXPECT_EQ(lines,
              (QStringList{"<b>Fatal:</b> The certificate has been revoked.",
                           "The certificate has expired or is not yet valid.",
                           "The sender address (sender.example) doesn't match any of the addresses on the "
                           "certificate.",
                           "<b>Fatal:</b> A signature in the certificate chain doesn't match the certificate."}));
    // A weak cipher is reported as an entry in the chain that is no real certificate and carries
    // only a Cipher attribute. certificateLines then gives the host, two empty strings and the
    // attribute, so what the entry lacks still takes up its lines.
    CertificateChain cipherOnly;
    cipherOnly.host = "h";
    CertificateInfo pseudo;
    pseudo.attributes["Cipher"] = "NULL-SHA";
    pseudo.errors = {CertificateInfo::DeprecatedCipher};
    cipherOnly.certificates.push_back(pseudo);
    EXPECT_EQ(CertificatePrompt::certificateLines(cipherOnly), (QStringList{"h", "", "", "Cipher : NULL-SHA"}));
    EXPECT_EQ(CertificatePrompt::errorLines(cipherOnly, fatal),
              QStringList{"The connection will use a deprecated cipher."});
}

TEST(PlatformTrustTest, SelfSignedVerifiesAgainstItselfAndALeafDoesNot)
{
    LegacyProtocol::Testing::TestPki pki;
    const auto self = pki.makeSelfSigned("self", "self.example", {"DNS:alt.example", "IP:127.0.0.1"});
    const auto ca = pki.makeCa("ca", "Root");
    const auto leaf = pki.makeLeaf("leaf", ca, "leaf.example", {});
    EXPECT_TRUE(Platform::Trust::verifyAgainstItself(pki.readFile(self.certFile)).trusted);
    // Being outside its validity period is a finding of the chain checks, never a broken
    // signature: the certificate still verifies against itself.
    using LegacyProtocol::Testing::TestPki;
    const struct {
        const char* name;
        // Both ends are days from now: {-30, -1} ended yesterday and {1, 30} begins tomorrow.
        TestPki::Validity validity;
    } periods[] = {{"expired", {-30, -1}}, {"not yet valid", {1, 30}}};
    for (const auto& period : periods) {
        const auto dated = pki.makeSelfSigned(std::string("dated") + (period.validity.fromDays < 0 ? "past" : "future"),
                                              "dated.example", {}, TestPki::KeyType::EcP256, period.validity);
        const Platform::Trust::Evaluation datedEvaluation =
            Platform::Trust::verifyAgainstItself(pki.readFile(dated.certFile));
        EXPECT_TRUE(datedEvaluation.trusted) << period.name;
        EXPECT_EQ(datedEvaluation.error, 0) << period.name << ": " << datedEvaluation.errorText;
    }
    // The leaf is signed with the CA's key, so its own public key can't confirm the signature.
    const Platform::Trust::Evaluation evaluation = Platform::Trust::verifyAgainstItself(pki.readFile(leaf.certFile));
    EXPECT_FALSE(evaluation.trusted);
    EXPECT_NE(evaluation.error, 0);
    EXPECT_FALSE(evaluation.errorText.empty());
    Platform::Trust::Names names;
    ASSERT_TRUE(Platform::Trust::readNames(pki.readFile(self.certFile), names));
    EXPECT_EQ(names.commonName, "self.example");
    // DNS and IP entries come back in one list in the order they were given, without their type
    // prefix, and the common name is not among them.
    EXPECT_EQ(names.alternativeNames, (std::vector<std::string>{"alt.example", "127.0.0.1"}));
    // Input that is no certificate is answered, not thrown on: untrusted from the one function, an
    // empty string from the other.
    EXPECT_FALSE(Platform::Trust::verifyAgainstItself("garbage").trusted);
    EXPECT_EQ(Platform::Trust::derSha256("garbage"), "");
}

} // namespace

namespace {

// Presses the dialog's button (or closes its window) once exec() runs; exec()'s result and the
// selected flag.
std::pair<int, bool> run(CertificatePromptDialog& dialog, const std::function<void()>& user)
{
    // A timer of zero waits for the next event loop, which is the one exec starts, so user acts on
    // a dialog that is already running. Calling user directly would come before exec, and exec
    // would then block with nobody to answer.
    QTimer::singleShot(0, &dialog, user);
    const int result = dialog.exec();
    return {result, dialog.userSelectedOption()};
}

} // namespace

TEST(CertificatePromptDialogTest, OutcomesOfEveryAnswer)
{
    // The result is 0 for refused, 1 for accepted once and 2 for always. No and closing the window
    // both give 0, so the flag is needed to tell a chosen answer, {0, true}, from a dismissed
    // dialog, {0, false}.
    struct Case {
        const char* name;
        bool disabled;
        QDialogButtonBox::StandardButton button; // NoButton: the window's close
        std::pair<int, bool> outcome;
    } cases[] = {
        {"yes", false, QDialogButtonBox::Yes, {1, true}},
        {"always accept", false, QDialogButtonBox::YesToAll, {2, true}},
        {"no", false, QDialogButtonBox::No, {0, true}},
        {"window closed", false, QDialogButtonBox::NoButton, {0, false}},
        {"close after disabling", true, QDialogButtonBox::No, {0, true}},
    };
    for (const auto& c : cases) {
        CertificatePromptDialog dialog;
        if (c.disabled) {
            dialog.disableCertificateAccept();
        }
        auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
        // buttons() would count hidden buttons too, so a size of 1 shows that disabling takes both
        // accept buttons out of the box. No keeps its role and changes only its text, which is why
        // the last case still presses No.
        EXPECT_EQ(box->buttons().size(), c.disabled ? 1 : 3) << c.name;
        EXPECT_EQ(box->button(QDialogButtonBox::No)->text(), c.disabled ? "Close" : "&No") << c.name;
        // After disabling there is no YesToAll button left, and asking for its text would go
        // through a null pointer.
        if (!c.disabled) {
            EXPECT_EQ(box->button(QDialogButtonBox::YesToAll)->text(), "Always Accept");
        }
        EXPECT_EQ(run(dialog,
                      [&] {
                          if (c.button == QDialogButtonBox::NoButton) {
                              dialog.close();
                          } else {
                              QTest::mouseClick(box->button(c.button), Qt::LeftButton);
                          }
                      }),
                  c.outcome)
            << c.name;
    }
}

TEST(CertificatePromptDialogTest, CertificateTextIsShownAsTextAndTheErrorsSetTheHeight)
{
    CertificatePromptDialog dialog;
    const QString hostile = "<a href=\"http://evil.example/\">Click</a> & <img src=x>";
    // Error lines are the program's own and may carry markup: the <b> is rendered, so the plain
    // text further down reads "Fatal:" without tags. Certificate values and the address come from
    // the other side and must appear letter for letter.
    dialog.populateErrors({"<b>Fatal:</b> The certificate has been revoked.", "one", "two"});
    dialog.populateCertInfo({"CommonName : " + hostile}, "sender<b>.example", "AA:BB");
    auto* details = dialog.findChild<QTextEdit*>("detailsTextEdit");
    EXPECT_EQ(details->toPlainText(),
              "Sender address: sender<b>.example\nCertificate fingerprint: AA:BB\nCommonName : " + hostile);
    // In escaped text the quotes are written as &quot; and the brackets as &lt;, so these strings
    // would turn up in the HTML only if the value had been parsed as a link or an image.
    EXPECT_FALSE(details->toHtml().contains("href=\"http://evil.example/\""));
    EXPECT_FALSE(details->toHtml().contains("<img"));
    auto* errors = dialog.findChild<QTextEdit*>("errorsTextEdit");
    EXPECT_EQ(errors->toPlainText(), "Fatal: The certificate has been revoked.\none\ntwo");
    // Qt writes bold as weight 600 or 700 depending on its version.
    EXPECT_TRUE(errors->toHtml().contains("font-weight:600") || errors->toHtml().contains("font-weight:700"));

    CertificatePromptDialog single;
    single.populateErrors({"one"});
    // Both dialogs are shown before their heights are compared, so that the layouts have run;
    // three errors must then need more room than one.
    dialog.show();
    single.show();
    EXPECT_GT(dialog.height(), single.height());
    // At least the allowance; more where the platform's fonts wrap the texts to further lines.
    EXPECT_GE(dialog.height(), CertificatePromptDialog::contentHeight(errors) + 280);
    EXPECT_GE(dialog.height(), dialog.layout()->sizeHint().height());

    int guideRequests = 0;
    QObject::connect(&dialog, &CertificatePromptDialog::signalOpenUserGuide, [&] { ++guideRequests; });
    // Emitting the label's signal takes the place of a click on the link. The dialog must pass it
    // on as its own signal exactly once.
    emit dialog.findChild<QLabel*>("userGuideLabel")->linkActivated("UserGuid");
    EXPECT_EQ(guideRequests, 1);

    CertificatePromptDialog empty;
    empty.populateCertInfo({}, "a", "f");
    EXPECT_EQ(empty.findChild<QTextEdit*>("detailsTextEdit")->toPlainText(),
              "Sender address: a\nCertificate fingerprint: f");
    // htmlList takes the items first and the heading second, but puts the heading before the list.
    // Both are escaped, so "<i>" and "x&y" come out as text.
    EXPECT_EQ(CertificatePromptDialog::htmlList({"<i>"}, {"x&y"}), "x&amp;y<ul><li>&lt;i&gt;</li></ul>");
}

TEST(CertificatePromptDialogTest, MoreDetailsOpensThePlatformPanelWithTheNamesAsText)
{
    CertificatePromptDialog without;
    without.detailsButtonSlot(); // nothing set: nothing shown, nothing waits

    LegacyProtocol::Testing::TestPki pki;
    // The bare slash ends the common name and starts the O field, while each \/ stays a slash
    // inside the value. The subject therefore holds "localhost" and, in O, a complete HTML link.
    const auto hostile = pki.makeSelfSigned("hostile", "localhost/O=<a href=\"http:\\/\\/evil.example\\/\">Click<\\/a>",
                                            {"IP:127.0.0.1"}, LegacyProtocol::Testing::TestPki::KeyType::EcP256);
    CertificatePromptDialog dialog;
    dialog.setCertificate(QString::fromStdString(pki.readFile(hostile.certFile)));
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton*>("expandButton"), Qt::LeftButton);
    QString subject;
    bool plain = false;
    // Armed before the click below, because that click doesn't return until the modal panel is
    // closed; the callback runs in the panel's own event loop.
    QTimer::singleShot(50, [&] {
        auto* panel = dynamic_cast<Platform::CertificateDetailsDialog*>(QApplication::activeModalWidget());
        // A failed assertion leaves only this callback. subject then stays empty and plain stays
        // false, so the checks at the end fail too.
        ASSERT_NE(panel, nullptr);
        subject = panel->fieldText("Subject");
        plain = true;
        for (QLabel* label : panel->findChildren<QLabel*>()) {
            if (label->text() == subject) {
                // A QLabel left on its default AutoText would recognise the markup and draw a
                // link, so each label showing the subject must be set to plain text.
                plain = plain && label->textFormat() == Qt::PlainText;
            }
        }
        // Closes the panel, which ends its event loop and lets the click below return.
        panel->reject();
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("moreDetailsButton"), Qt::LeftButton);
    EXPECT_TRUE(subject.contains("<a href=\"http://evil.example/\">Click</a>")) << subject.toStdString();
    EXPECT_TRUE(subject.contains("localhost"));
    EXPECT_TRUE(plain);
}
