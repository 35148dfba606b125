// The hotkey-sequence field on a real X display: a person's keys (xdotool, through the X server)
// reach it as the server's native events and are recorded. (xdotool names keys by their X key
// symbols, which are case-sensitive: "Shift_L"; "shift_L" is no key and is dropped with a message.)
#include "receiver/ui/controlpanel/QuasiLineEditReceiver.h"

#include "receiver/globals/Globals.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Runs xdotool with the arguments; true when it ran and succeeded.
bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

class QuasiLineEditX : public ::testing::Test {
protected:
    void SetUp() override
    {
        Receiver::Globals::isShowGuiDialogs = false;
        auto* layout = new QVBoxLayout(&window);
        field = new QuasiLineEditReceiver(&window);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
        field->setQuasiSequenceText(QStringLiteral("LCtrl Down, LAlt Down, LAlt Up"));
    }
    void TearDown() override { Receiver::Globals::isShowGuiDialogs = true; }

    // Plays the keys and waits for the field to publish.
    QString record(const QStringList& keys)
    {
        QSignalSpy entered(field, &QuasiLineEditReceiver::signalQuasiSequenceEntered);
        field->slotCreateQuasiSequence();
        EXPECT_TRUE(field->hasFocus());
        EXPECT_TRUE(xdotool(keys));
        if (!entered.wait(10000)) {
            return QStringLiteral("<nothing published>");
        }
        EXPECT_EQ(entered.size(), 1);
        return entered.front().front().toString();
    }

    QWidget window;
    QuasiLineEditReceiver* field = nullptr;
};

TEST_F(QuasiLineEditX, HoldingShiftAndPressingSpaceRecordsTheSequence)
{
    const QString sequence = record({"keydown", "Shift_L", "key", "space", "keyup", "Shift_L"});
    EXPECT_EQ(sequence, QStringLiteral("LShift Down, Space Down, Space Up"));
    EXPECT_EQ(field->text(), sequence);
    EXPECT_FALSE(field->isRecording());
    EXPECT_FALSE(field->isEnabled());
}

TEST_F(QuasiLineEditX, ALetterInTheMiddleBringsTheSequenceOfBeforeBack)
{
    const QString sequence = record({"keydown", "Shift_L", "key", "g", "keyup", "Shift_L"});
    EXPECT_EQ(sequence, QStringLiteral("LCtrl Down, LAlt Down, LAlt Up"));
    EXPECT_EQ(field->text(), sequence);
}

} // namespace

// The X platform's session-bus connection keeps one buffer for the life of the process, beside
// the offscreen-free blocks Qt's test programs name.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:QScreen::QScreen\n"
           "leak:QPlatformScreen::QPlatformScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
