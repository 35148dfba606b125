// The boxes a new user meets first, as the window manager frames them: the login box, the
// certificate question (with its three answers and with only Close) and error boxes. Every text is
// whole, every button inside its box, and an error box shows its icon; the pictures are artefacts.
#include "receiver/globals/Globals.h"
#include "receiver/security/CertificatePromptDialog.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/dialogs/CredentialPromptEvents.h"
#include "receiver/ui/dialogs/UserDomainPasswordObject.h"
#include "receiver/ui/kit/TavixMainWindow.h"
#include "receiver/ui/kit/TavixMessageBox.h"
#include "receiver/ui/kit/TavixMessageBoxBody.h"
#include "receiver/ui/kit/testing/LayoutCheck.h"
#include "receiver/ui/kit/testing/WindowManagerDisplay.h"
#include "utilities/CustomEventInvoker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

bool serveUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Grabs the framed window, keeps the picture and expects a whole layout.
void expectWhole(QWidget* window, const QString& picture)
{
    const QImage shot = KitTesting::grabFramed(window);
    ASSERT_FALSE(shot.isNull()) << "the window manager framed " << picture.toStdString();
    EXPECT_FALSE(KitTesting::saveArtefact(shot, picture).isEmpty());
    const QStringList faults = KitTesting::layoutFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << picture.toStdString() << ":\n" << faults.join("\n").toStdString();
}

} // namespace

TEST(BoxScreens, UnderAWindowManager)
{
    KitTesting::expectSuitePassesUnderWindowManager("BoxScreenshots");
}

class BoxScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!KitTesting::insideWindowManagerDisplay()) {
            GTEST_SKIP() << "runs on the window manager's display that BoxScreens starts";
        }
        Utilities::CustomEventInvoker::initMainThreadId();
        Receiver::Globals::isShowGuiDialogs = true;
    }
};

TEST_F(BoxScreenshots, TheLoginBox)
{
    // Asked from a worker thread, as the director asks it.
    std::atomic<Receiver::UserDomainPasswordObject*> prompt{nullptr};
    std::atomic<bool> gone{false};
    std::thread asker([&] {
        auto* made = new Receiver::UserDomainPasswordObject("127.0.0.1:40123");
        made->moveToThread(QCoreApplication::instance()->thread());
        prompt = made;
        QCoreApplication::postEvent(made, new Receiver::UserDomainPasswordEvent());
        made->wait([&gone] { return gone.load(); });
    });
    ASSERT_TRUE(serveUntil([&] { return prompt && prompt.load()->window() && prompt.load()->window()->isVisible(); }));
    expectWhole(prompt.load()->window(), "login-box.png");
    gone = true;
    asker.join();
    prompt.load()->deleteLater();
}

TEST_F(BoxScreenshots, TheCertificateQuestion)
{
    for (const bool acceptable : {true, false}) {
        Security::CertificatePromptDialog dialog(nullptr);
        dialog.populateErrors({"The certificate was not issued by a trusted authority.",
                               "The certificate's name does not match the sender's address 127.0.0.1."});
        dialog.populateCertInfo({"Subject: CN=sender", "Issuer: CN=Test CA"}, "127.0.0.1:40123", "AB:CD:EF");
        dialog.setPromptText(acceptable ? "Do you want to connect anyway?"
                                        : "Connection cannot proceed due to VerificationPolicy setting of \"Deny\"");
        if (!acceptable) {
            dialog.disableCertificateAccept();
        }
        dialog.show();
        expectWhole(&dialog, acceptable ? "certificate-question.png" : "certificate-refusal.png");
        // The answers' pictures have rounded 8-pixel edges around the text; a button of the text's
        // height alone shows them cut off.
        for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
            if (button->isVisible() && !button->text().isEmpty()) {
                EXPECT_GE(button->height(), button->fontMetrics().height() + 2 * 8)
                    << button->text().toStdString() << " is " << button->height() << " high";
            }
        }
        dialog.reject();
    }
}

TEST_F(BoxScreenshots, ErrorBoxesShowTheirIconAndWholeTexts)
{
    // A short critical one (no help file), a long one with a list, a warning.
    for (const unsigned id : {24u, 26u, 32u}) {
        // The box waits in a loop of its own once shown: it is looked at from a timer there.
        bool looked = false;
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<TavixMessageBox*>(widget);
                if (box == nullptr || !box->isVisible()) {
                    continue;
                }
                poll.stop();
                expectWhole(box, QStringLiteral("error-%1.png").arg(id));
                EXPECT_TRUE(KitTesting::showsSomething(box->body()->modalIcon))
                    << "error " << id << ": the icon area is empty";
                box->onOkClicked();
                looked = true;
                return;
            }
        });
        poll.start();
        Receiver::Error::error(id, nullptr, true);
        ASSERT_TRUE(serveUntil([&] { return looked; })) << "error " << id;
    }
}
