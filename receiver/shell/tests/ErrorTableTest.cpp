#include "receiver/globals/Globals.h"
#include "receiver/shell/Error.h"
#include "receiver/shell/ErrorEvent.h"
#include "receiver/shell/ErrorHandler.h"
#include "receiver/shell/ReceiverProgramInfo.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"

#include "utilities/CustomEventInvoker.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using Receiver::Error;
using Receiver::ErrorEvent;

namespace {

// What a box showed when it appeared.
class Seen {
public:
    explicit Seen(const TavixMessageBox* box)
        : m_text(box->text()), m_kind(box->iconKind()), m_heading(box->heading()), m_title(box->windowTitle()),
          m_owner(box->ownerWidget()), m_modality(box->windowModality()), m_qtParent(box->parentWidget())
    {
    }
    QString text() const { return m_text; }
    QMessageBox::Icon iconKind() const { return m_kind; }
    QString heading() const { return m_heading; }
    QString windowTitle() const { return m_title; }
    QWidget* ownerWidget() const { return m_owner; }
    QWidget* qtParent() const { return m_qtParent; }
    Qt::WindowModality windowModality() const { return m_modality; }

private:
    QString m_text;
    QMessageBox::Icon m_kind;
    QString m_heading;
    QString m_title;
    QWidget* m_owner;
    Qt::WindowModality m_modality;
    QWidget* m_qtParent;
};

// A box's show() waits until the box is answered, so the user is played by this filter: it notes
// every message box that appears and clicks its OK once the box waits.
class BoxAnswerer : public QObject {
public:
    BoxAnswerer() { QCoreApplication::instance()->installEventFilter(this); }
    ~BoxAnswerer() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* box = qobject_cast<TavixMessageBox*>(object);
        if (box != nullptr && event->type() == QEvent::Show) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.emplace_back(box);
            QPointer<TavixMessageBox> guard = box;
            QTimer::singleShot(0, box, [guard] {
                if (guard)
                    guard->body()->okPB->click();
            });
        }
        return false;
    }

    std::vector<Seen> seen() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

std::vector<TavixMessageBox*> openBoxes()
{
    std::vector<TavixMessageBox*> boxes;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* box = qobject_cast<TavixMessageBox*>(widget)) {
            if (box->isVisible()) {
                boxes.push_back(box);
            }
        }
    }
    return boxes;
}

// Serves the UI thread's events until done says so.
template <typename Done> void serveUntil(Done done)
{
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

class ErrorTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Utilities::CustomEventInvoker::initMainThreadId();
        Receiver::Globals::isShowGuiDialogs = true;
        m_answerer = std::make_unique<BoxAnswerer>();
    }
    void TearDown() override
    {
        Receiver::Globals::isShowGuiDialogs = true;
        m_answerer.reset();
        EXPECT_TRUE(openBoxes().empty()) << "every box was answered and has gone";
    }

    std::vector<Seen> seen() const { return m_answerer->seen(); }
    void forget() { m_answerer->clear(); }

    // The one box shown since the last forget, as it was shown; it has been answered and is gone.
    std::unique_ptr<Seen> theBox() const
    {
        const auto boxes = seen();
        EXPECT_EQ(boxes.size(), 1u);
        return boxes.empty() ? nullptr : std::make_unique<Seen>(boxes.back());
    }

    std::unique_ptr<BoxAnswerer> m_answerer;
};

// One row of the error table: kind, heading ("" for the kind's default) and how the text begins
// and ends.
struct TableRow {
    unsigned id;
    QMessageBox::Icon kind;
    const char* heading;
    const char* begins;
    const char* ends;
};

void PrintTo(const TableRow& row, std::ostream* out)
{
    *out << "id " << row.id;
}

const QMessageBox::Icon I = QMessageBox::Information;
const QMessageBox::Icon W = QMessageBox::Warning;
const QMessageBox::Icon C = QMessageBox::Critical;
const char* const kConsult = "Consult your organization's IT administrator or the Farlume User Guide for assistance.";

const TableRow kRows[] = {
    {0, I, "Your connection to the Remote Computer unexpectedly ended",
     "One of the following issues has likely occurred:<ul><li>Remote computer may have ended the connection</li>",
     "</li></ul><p>Consult your organization's IT administrator or the Farlume User Guide for assistance."},
    {1, I, "", "Unable to connect to Sender.<p>Verify the hostname or IP address and try again.<p>Please refer",
     "section in the User Guide for more information."},
    {2, I, "Username/password is not correct for this Remote Computer",
     "Use the username and password associated with your account on the remote computer.<p><p>Username", kConsult},
    {3, I, "", "Directory not found or can't access.", "can't access."},
    {4, I, "", "User not found in directory.txt file.", "Directory Mode has not been configured."},
    {6, I, "", "Authorization failed<p>When you attempt",
     "connection.  A user is not allowed to connect to another "
     "user's desktop unless they are explicitly allowed/authorized."
     "  Either you were not granted access or the dialog "
     "timed-out and you were implicitly denied access."},
    {7, I, "The user's password on the Remote Computer has expired.", "Expired Sender credentials.<p>The credentials",
     "have expired.  A user is not allowed to connect to another user's desktop with an expired password.  Either "
     "you or your IT administrator must update your password for the remote system."},
    {11, C, "", "Could not locate the Directory file.", "file."},
    {12, I, "", "Could not lookup the users systems on the Directory file.", "file."},
    {13, I, "", "No systems were assigned to the user in the Directory file.", "file."},
    {14, W, "", "Setup Mode hotkey sequence too short.", "short."},
    {15, W, "", "Setup Mode hotkey sequence too long.", "long."},
    {16, W, "", "Setup Mode hotkey sequence may only consist of Ctrl, Alt, Shift and Space.  The sequence must start",
     "held down through the entire sequence."},
    {17, W, "", "A space may only be entered after Ctrl, Alt or Shift is pressed", "is pressed"},
    {18, C, "", "Setup Mode hotkey sequence is invalid.  The sequence has been reset to the default.", "default."},
    {19, C, "", "Setup Mode hotkey sequence is invalid.  The sequence has been disabled.", "disabled."},
    {20, C, "",
     "Connection denied<p>The Vantor remote console is enabled on the remote system you are trying to "
     "connect to.  The Vantor",
     "in User Mode before a connection is allowed."},
    {21, C, "",
     "Browser not found.<p>Specified browser not found.  Unable to find a suitable default.  Help system "
     "unavailable.",
     "unavailable."},
    {22, I, "", "Invalid browser specified.<p>Using default browser.", "browser."},
    {23, C, "", "Unable to start browser.<p>Help system unavailable.", "unavailable."},
    {24, C, "", "Help file not found.<p>Reinstall the Receiver software to restore the documentation files.", "files."},
    {25, I, "Connection to Remote Computer Failed",
     "We were unable to locate the specified remote computer.<p><ul><li>Entered Hostname",
     "</li></ul><p>Some ways to access your network might include VPN or Gateway use.<p>Consult your organization's "
     "IT administrator or the Farlume User Guide for assistance."},
    {26, I, "Remote Computer or its Software Needs Attention",
     "You specified a remote computer correctly, but one of the following issues exists:<p><ul><li>Sender app",
     "may be blocking access</li></ul><p>Consult your organization's IT administrator or the Farlume User Guide for "
     "assistance."},
    {27, I, "", "The Sender was unable to match the requested resolution.  Connection is proceeding",
     "current Sender resolution."},
    {28, W, "", "The password is shorter than required.  (The password could also be too long",
     "or not meet another password policy requirement.)"},
    {29, C, "", "You must change your password before logging on.", "logging on."},
    {30, W, "", "The User name or old password is incorrect.  Letters in passwords", "the correct case."},
    {31, C, "", "Failed to change your password.", "password."},
    {32, W, "", "The passwords you typed do not match.  Type the new password in both text boxes.", "boxes."},
    {39, I, "", "Unable to connect to Sender.<p>The receiver failed to verify",
     "make a secure connection.Please see the user guide on how to configure sender certificate verification."},
    {40, I, "", "Unable to connect to Sender.<p>The certificate supplied by the sender was previously declined",
     "certificate store.<p>To allow this certificate, please see the user guide on how to remove certificates from "
     "the certificate store."},
    {41, I, "", "Connection to Sender was lost.<p>Please refer to the 'Troubleshooting' section",
     "for more information."},
    {42, I, "", "Display file not found or invalid.",
     "valid configuration.  Connection is proceeding using the "
     "current Sender resolution."},
    {43, I, "", "Access is prohibited for this username. Contact the IT administrator.", "administrator."},
    {46, I, "",
     "Unable to connect with Tavix Swiftlane enabled.<p>To make a connection now, unselect \"Tavix "
     "Swiftlane\" on the performance tab",
     "<p>To use Tavix Swiftlane, ask your IT administrator to open UDP on port 42966."},
    {47, I, "", "Unable to confirm the Sender was able to match the requested resolution due to a timeout.",
     "timeout."},
};

class ErrorTableRowTest : public ErrorTableTest, public ::testing::WithParamInterface<TableRow> {};

} // namespace

TEST_P(ErrorTableRowTest, EachIdShowsItsTextKindAndHeadingInABoxSizedByTheText)
{
    const TableRow& row = GetParam();
    Error::error(row.id, nullptr, false);
    const auto box = theBox();
    ASSERT_NE(box, nullptr);
    const QString text = box->text();
    EXPECT_EQ(text, Error::getErrorString(row.id));
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(row.begins))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8(row.ends))) << text.toStdString();
    EXPECT_EQ(box->iconKind(), row.kind);
    EXPECT_EQ(box->heading(),
              *row.heading != '\0' ? QString::fromUtf8(row.heading) : TavixMessageBox::defaultHeading(row.kind));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Tavix Arvenic Farlume Receiver"));
    EXPECT_EQ(box->ownerWidget(), Receiver::ErrorHandler::iconParent());
    EXPECT_EQ(box->qtParent(), nullptr) << "a top-level window of its own";
}

INSTANTIATE_TEST_SUITE_P(Ids, ErrorTableRowTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TableRow>& info) {
                             return "Id" + std::to_string(info.param.id);
                         });

TEST_F(ErrorTableTest, IdsOutsideTheTableGiveAnEmptyInformationBox)
{
    for (unsigned id : {5u, 8u, 33u, 49u, 50u, 60u}) {
        EXPECT_TRUE(Error::getErrorString(id).isEmpty()) << id;
        Error::error(id, nullptr, false);
        const auto box = theBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_EQ(box->iconKind(), QMessageBox::Information);
        // Without a table entry there is no heading of a kind: the box shows its title.
        EXPECT_EQ(box->heading(), Receiver::ReceiverProgramInfo::Instance()->getProductName());
        forget();
    }
}

TEST_F(ErrorTableTest, WithDialogsOffOnlyThePasswordChangeMessagesAreShown)
{
    Receiver::Globals::isShowGuiDialogs = false;
    for (unsigned id = 0; id < 50; ++id) {
        Error::error(id, nullptr, false);
        Error::error(id, nullptr, true);
        QCoreApplication::sendPostedEvents();
        const bool passwordChange = id >= 28 && id <= 32;
        EXPECT_EQ(seen().size(), passwordChange ? 2u : 0u) << "id " << id;
        forget();
    }
    Error::showCustomError(Messages::Id::LAST_ID, QStringLiteral("free text"), nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(seen().empty());
}

TEST_F(ErrorTableTest, ASynchronousErrorOnTheUiThreadIsShownAndAnsweredBeforeItReturns)
{
    QWidget parent;
    Error::error(1, &parent, false);
    const auto box = theBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->ownerWidget(), &parent);
}

TEST_F(ErrorTableTest, ABoxWithoutParentGetsTheHiddenIconWidgetWithTheProgramIcon)
{
    Error::error(3, nullptr, true);
    EXPECT_TRUE(seen().empty()) << "asynchronous: shown once the UI thread serves its events";
    QCoreApplication::sendPostedEvents();
    const auto box = theBox();
    ASSERT_NE(box, nullptr);
    QWidget* parent = box->ownerWidget();
    ASSERT_EQ(parent, Receiver::ErrorHandler::iconParent());
    EXPECT_FALSE(parent->isVisible());
    EXPECT_EQ(parent->parentWidget(), nullptr);
    EXPECT_EQ(parent->windowIcon().isNull(), Receiver::ReceiverProgramInfo::Instance()->getIcon()->isNull());
}

TEST_F(ErrorTableTest, FromAWorkerThreadSynchronousWaitsForTheBoxAndAsynchronousDoesNot)
{
    std::atomic<bool> finished{false};
    std::atomic<std::size_t> boxesWhenReturned{99};
    std::thread worker([&] {
        Error::error(41, nullptr, false);
        finished = true;
    });
    serveUntil([&] { return finished.load(); });
    worker.join();
    const auto box = theBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Error::getErrorString(41));
    forget();

    std::thread asyncWorker([&] {
        Error::error(27, nullptr, true);
        boxesWhenReturned = seen().size();
    });
    asyncWorker.join();
    EXPECT_EQ(boxesWhenReturned.load(), 0u);
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(theBox(), nullptr);
    EXPECT_EQ(theBox()->text(), Error::getErrorString(27));
}

TEST_F(ErrorTableTest, ASynchronousErrorGivesUpWhenTheUiLoopEnds)
{
    // The UI thread never serves the request (its events are swallowed); its loop ends instead, as
    // at program end.
    struct Swallow : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            return event->type() == Utilities::CustomEvent<ErrorEvent>::_eventId;
        }
    } swallow;
    QCoreApplication::instance()->installEventFilter(&swallow);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        Error::error(1, nullptr, false);
        finished = true;
    });
    while (!finished.load()) {
        QTimer::singleShot(10, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&swallow);
    EXPECT_TRUE(openBoxes().empty());
}

namespace {

struct CustomCase {
    const char* name;
    Messages::Id::Value id;
    const char* freeText;
    QMessageBox::Icon kind;
    int tableText; // -1: the free text
};

void PrintTo(const CustomCase& c, std::ostream* out)
{
    *out << c.name;
}

class CustomErrorTest : public ErrorTableTest, public ::testing::WithParamInterface<CustomCase> {};

} // namespace

TEST_P(CustomErrorTest, MediaGraphMessagesShowTheirTableTextFreeTextsTheirOwn)
{
    const CustomCase& c = GetParam();
    Error::showCustomError(c.id, QString::fromUtf8(c.freeText), nullptr);
    const auto box = theBox();
    ASSERT_NE(box, nullptr);
    const QString expected =
        c.tableText < 0 ? QString::fromUtf8(c.freeText) : QString::fromUtf8(Messages::messages[c.tableText].text);
    EXPECT_EQ(box->text(), expected);
    EXPECT_EQ(box->iconKind(), c.kind);
    EXPECT_EQ(box->heading(), TavixMessageBox::defaultHeading(c.kind));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, CustomErrorTest,
    ::testing::Values(
        CustomCase{"FreeText", Messages::Id::LAST_ID, "Something went wrong", QMessageBox::Information, -1},
        CustomCase{"CapturerUsesTheGpuText", Messages::Id::MORVEL_GRAPH_CAPTURER_UNSUPPORTED, "ignored",
                   QMessageBox::Critical, 1},
        CustomCase{"CpuResolution", Messages::Id::MORVEL_GRAPH_CPU_RESOLUTION_EXCEEDED, "", QMessageBox::Critical, 0},
        CustomCase{"InternalFailure", Messages::Id::MORVEL_GRAPH_INTERNAL_FAILURE, "x", QMessageBox::Critical, 3}),
    [](const ::testing::TestParamInfo<CustomCase>& info) { return std::string(info.param.name); });

TEST(ErrorTableSizes, TheBoxSizeStepsAt200And800Characters)
{
    struct Row {
        int length;
        QSize size;
    };
    for (const Row& row : {Row{0, {400, 250}}, Row{199, {400, 250}}, Row{200, {450, 400}}, Row{799, {450, 400}},
                           Row{800, {500, 600}}, Row{5000, {500, 600}}}) {
        auto* box = new TavixMessageBox(nullptr, QString(), QString(), QMessageBox::Information);
        Error::setFixedWindowSize(box, row.length);
        EXPECT_EQ(box->size(), row.size) << row.length;
        EXPECT_EQ(box->minimumSize(), row.size) << "fixed";
        delete box;
    }
}

TEST(ErrorTableMessages, TheFourMediaGraphEntriesAreCriticalAndEndWithABlank)
{
    for (const Messages::Message& message : Messages::messages) {
        EXPECT_EQ(message.kind, QMessageBox::Critical);
        EXPECT_EQ(QString::fromUtf8(message.text).back(), QChar(' '));
    }
    EXPECT_STREQ(Messages::messages[1].text, Messages::messages[2].text);
}
