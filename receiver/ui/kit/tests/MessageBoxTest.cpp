/*
 * Checks TavixMessageBox: its titles and icons, its buttons, the signal each kind of answer gives,
 * and its size. show() blocks in an event loop until the box is answered and destroyed, so an
 * answer has to be queued on a timer before show() is called. showAndAnswer wraps this order and
 * returns a log of what happened. Boxes that are shown delete themselves, while those that are
 * only inspected are deleted by the test.
 */
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/kit/Theme.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs answer on the box once show() waits in its loop, then shows the box; returns what the box
// reported, in order, with "returned" once show() is back.
std::vector<std::string> showAndAnswer(TavixMessageBox* box, std::function<void(TavixMessageBox*)> answer)
{
    std::vector<std::string> log;
    QObject::connect(box, &TavixMessageBox::signalAccept, [&] { log.push_back("accept"); });
    QObject::connect(box, &TavixMessageBox::signalReject, [&] { log.push_back("reject"); });
    // The box deletes itself once answered, so after show() only this guarded pointer may be asked
    // about it.
    QPointer<TavixMessageBox> guard = box;
    // Queued before show() because nothing after that call runs until the box is answered. A timer
    // of 0 ms fires only from an event loop, here the one inside show(). Capturing the locals by
    // reference works since this function is still waiting there.
    QTimer::singleShot(0, [&, guard] {
        log.push_back("answer");
        if (guard)
            answer(guard);
    });
    box->show();
    log.push_back(guard.isNull() ? "returned, box gone" : "returned, box alive");
    return log;
}

using Log = std::vector<std::string>;

} // namespace

// Question and NoIcon have no look of their own and fall back to the information title and icon. A
// title given to setIcon replaces the default one for each kind.
TEST(MessageBox, AnEmptyTitleShowsTheKindsTitleAndQuestionOrNoIconCountAsInformation)
{
    namespace Message = Theme::Components::Message;
    struct Case {
        QMessageBox::Icon icon;
        const char* title;
        QString iconStyle;
    };
    for (const Case& c : {Case{QMessageBox::Information, "Information", Message::INFORMATION_ICON},
                          Case{QMessageBox::Warning, "Warning", Message::WARNING_ICON},
                          Case{QMessageBox::Critical, "Critical", Message::CRITICAL_ICON},
                          Case{QMessageBox::Question, "Information", Message::INFORMATION_ICON},
                          Case{QMessageBox::NoIcon, "Information", Message::INFORMATION_ICON}}) {
        auto* box = new TavixMessageBox(nullptr, QString(), "text", c.icon);
        EXPECT_EQ(box->heading(), QString(c.title)) << c.icon;
        EXPECT_EQ(box->body()->modalIcon->styleSheet(), c.iconStyle) << c.icon;
        box->setIcon(c.icon, "Own title");
        EXPECT_EQ(box->heading(), QString("Own title"));
        delete box;
    }
}

TEST(MessageBox, AFreshBoxIsAModalTopLevelWindowWithOneOkButton)
{
    QWidget owner;
    auto* box = new TavixMessageBox(&owner, "Title", "Message", QMessageBox::Warning);
    // The owner is remembered but does not become the Qt parent, so destroying the owner would not
    // delete the box as a child.
    EXPECT_EQ(box->parent(), nullptr);
    EXPECT_EQ(box->ownerWidget(), &owner);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->heading(), QString("Title"));
    EXPECT_EQ(box->text(), QString("Message"));
    // isHidden tells whether a widget was hidden explicitly. isVisible would be false for every
    // part here, because the box is never shown.
    EXPECT_TRUE(box->body()->cancelPB->isHidden());
    EXPECT_TRUE(box->body()->ipCB->isHidden());
    EXPECT_FALSE(box->body()->okPB->isHidden());
    EXPECT_EQ(box->centralWidget(), box->body());
    box->setConfirmationModal(true);
    EXPECT_FALSE(box->body()->cancelPB->isHidden());
    EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
    box->setIOText("Remember");
    EXPECT_FALSE(box->body()->ipCB->isHidden());
    box->setIOchecked(true);
    EXPECT_TRUE(box->getIOchecked());
    box->setOKText("Open MacOS Preferences");
    EXPECT_EQ(box->body()->okPB->text(), QString("Open MacOS Preferences"));
    delete box;
}

// Each log starts with "answer", which shows that the signal came from the answer and not from
// opening the box. Escape follows the cancel button: it rejects when there is one and accepts when
// there is not. Closing the window rejects in both cases, even with only an OK button.
TEST(MessageBox, AnswersAndTheirSignals)
{
    struct Case {
        const char* name;
        bool withCancel;
        std::function<void(TavixMessageBox*)> answer;
        Log expected;
    };
    // Only a key release is sent, so it is the release that answers the box, not the press.
    auto escape = [](TavixMessageBox* box) { QTest::keyRelease(box->body()->okPB, Qt::Key_Escape); };
    const Case cases[] = {
        {"OkClicked",
         false,
         [](TavixMessageBox* b) { b->body()->okPB->click(); },
         {"answer", "accept", "returned, box gone"}},
        {"CancelClicked",
         true,
         [](TavixMessageBox* b) { b->body()->cancelPB->click(); },
         {"answer", "reject", "returned, box gone"}},
        {"EscapeWithoutCancelAccepts", false, escape, {"answer", "accept", "returned, box gone"}},
        {"EscapeWithCancelRejects", true, escape, {"answer", "reject", "returned, box gone"}},
        {"ClosingTheWindowRejects",
         true,
         [](TavixMessageBox* b) { b->close(); },
         {"answer", "reject", "returned, box gone"}},
        {"ClosingAnOkBoxRejects",
         false,
         [](TavixMessageBox* b) { b->close(); },
         {"answer", "reject", "returned, box gone"}},
    };
    for (const Case& c : cases) {
        auto* box = new TavixMessageBox(nullptr, QString(), "Disconnect?", QMessageBox::Information);
        box->setConfirmationModal(c.withCancel);
        // There is no delete after this: the expected "returned, box gone" means that the box has
        // already been destroyed.
        EXPECT_EQ(showAndAnswer(box, c.answer), c.expected) << c.name;
    }
}

TEST(MessageBox, ShowWaitsUntilATimerClicksOk)
{
    auto* box = new TavixMessageBox(nullptr, QString(), "Wait", QMessageBox::Information);
    bool shownWhileWaiting = false;
    QPointer<TavixMessageBox> guard = box;
    // The delay lets the box appear first. The flag is read before the click, since the box is
    // hidden and destroyed after it.
    QTimer::singleShot(20, [&] {
        shownWhileWaiting = guard && guard->isVisible();
        guard->body()->okPB->click();
    });
    bool accepted = false;
    QObject::connect(box, &TavixMessageBox::signalAccept, [&] { accepted = true; });
    box->show();
    EXPECT_TRUE(shownWhileWaiting);
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(guard.isNull()) << "show() returns once the box is destroyed";
}

// The long text has 80 times 5, that is 400 characters, and must wrap at the full width of 600.
// The short one stays on a single line, and its box is only 20 to 30 pixels wider than the text.
TEST(MessageBox, ABoxIsSizedToItsMessageUpTo600Wide)
{
    struct Case {
        const char* name;
        QString text;
        bool wrapped;
    };
    for (const Case& c : {Case{"Short", "Done.", false}, Case{"Long", QString("word ").repeated(80), true}}) {
        auto* box = new TavixMessageBox(nullptr, QString(), c.text, QMessageBox::Information);
        QSize seen;
        int textWidth = 0;
        showAndAnswer(box, [&](TavixMessageBox* b) {
            // Size and text width are read while the box is open, because it no longer exists when
            // showAndAnswer returns. The label's own font metrics are used, so the expected width
            // follows whatever font is installed.
            seen = b->size();
            textWidth = b->body()->label->fontMetrics().horizontalAdvance(c.text);
            b->body()->okPB->click();
        });
        if (c.wrapped) {
            EXPECT_EQ(seen.width(), 600) << c.name;
        } else {
            EXPECT_GE(seen.width(), textWidth + 20) << c.name << ": the message on one line plus the margins";
            EXPECT_LE(seen.width(), textWidth + 30) << c.name;
            EXPECT_LT(seen.width(), 400) << c.name << ": the fitted width overrides the minimum";
        }
        EXPECT_GT(seen.height(), 100) << c.name;
    }
}
