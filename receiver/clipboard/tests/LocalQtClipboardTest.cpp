#include "receiver/clipboard/LocalQtClipboard.h"
#include "receiver/clipboard/ClipboardManager.h"
#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/testing/ClipboardRig.h"
#include "receiver/clipboard/testing/RecordingClipboard.h"

#include "utilities/Log/testing/LogCapture.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace CU = Utilities::ClipboardUtilities;
using OrvClipboard::ClipboardData;
using OrvClipboard::ClipboardManager;
using OrvClipboard::ClipboardManagerPtr;
using OrvClipboard::LocalQtClipboard;
using OrvClipboard::Testing::ClipboardRig;
using OrvClipboard::Testing::RecordingClipboard;
using Bytes = std::vector<unsigned char>;
using Types = std::vector<std::string>;

// Runs the UI thread's events until condition holds or the time is up.
template <typename Condition> bool pumpUntil(Condition condition, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the UI thread's events for a short while: for what must not happen.
void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

Bytes utf16(const QString& text)
{
    return CU::textToClipboardData(text, "13").data;
}

Bytes latin1(const QString& text)
{
    return CU::textToClipboardData(text, "1").data;
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// The local endpoint over the application clipboard with one recording sender.
class LocalQtClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        m_manager = new ClipboardManager();
        m_sender = std::make_shared<RecordingClipboard>("sender");
        OrvClipboard::connectToManager(m_manager.get(), *m_sender, true);
        m_manager->registerEndpoint(m_sender);
        m_manager->addLocalClipboard(OrvClipboard::CpbQt);
        m_local = std::dynamic_pointer_cast<LocalQtClipboard>(m_manager->localClipboard());
        ASSERT_TRUE(m_local);
        m_manager->enableClipboardEvents(true);
        pumpFor(20);
    }
    void TearDown() override
    {
        m_manager->enableClipboardEvents(false);
        m_sender->stop();
        m_local->stop();
        m_local.reset();
        m_manager->onDestroy("sender");
        m_manager = nullptr;
        pumpFor(5);
    }

    ClipboardManagerPtr m_manager;
    std::shared_ptr<RecordingClipboard> m_sender;
    std::shared_ptr<LocalQtClipboard> m_local;
};

TEST_F(LocalQtClipboardTest, ALocalCopyOfTextAnnouncesTheTextFormatsOnly)
{
    EXPECT_EQ(m_local->supportedFormats(), (Types{"13", "1"}));
    EXPECT_EQ(m_local->formatFilter(), "|13|1|");
    QGuiApplication::clipboard()->setText(QStringLiteral("hello"), QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return m_sender->updates().size() == 1; }));
    EXPECT_EQ(m_sender->updates().front(), (Types{"13", "1"}));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    pumpFor(100);
    EXPECT_EQ(m_sender->updates().size(), 1u);

    auto* rich = new QMimeData();
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    rich->setText(QStringLiteral("bold"));
    QGuiApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return m_sender->updates().size() == 2; }));
}

TEST_F(LocalQtClipboardTest, RenderRequestsAreServedInTheAskedFormat)
{
    Utilities::Testing::LogCapture log;
    QGuiApplication::clipboard()->setText(QStringLiteral("a\nb"), QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return m_sender->updates().size() == 1; }));
    const struct {
        const char* format;
        Bytes bytes;
    } cases[] = {
        {"13", {'a', 0, 0x0D, 0, 0x0A, 0, 'b', 0, 0, 0, 0, 0}},
        {"1", {'a', 0x0D, 0x0A, 'b', 0}},
    };
    std::size_t served = 0;
    for (const auto& c : cases) {
        m_sender->ask(c.format);
        ASSERT_TRUE(pumpUntil([&] { return m_sender->contents().size() == served + 1; })) << c.format;
        EXPECT_EQ(m_sender->contents().back(), c.bytes) << c.format;
        ++served;
    }
    // No text on the clipboard: an empty text, not silence.
    QGuiApplication::clipboard()->setImage(QImage(2, 2, QImage::Format_RGB32), QClipboard::Clipboard);
    m_sender->ask("13");
    ASSERT_TRUE(pumpUntil([&] { return m_sender->contents().size() == served + 1; }));
    EXPECT_EQ(m_sender->contents().back(), (Bytes{0, 0, 0, 0}));
    m_local->render("7");
    EXPECT_TRUE(log.anyLineHolds("format not available"));
}

TEST_F(LocalQtClipboardTest, ASendersTextIsWrittenWithLineFeedsAndNotAnnouncedBack)
{
    m_sender->setContent(utf16(QStringLiteral("x\ny")));
    m_sender->announce({"1", "13"});
    ASSERT_TRUE(pumpUntil([] { return clipboardText() == QStringLiteral("x\ny"); }));
    EXPECT_EQ(m_sender->renders(), Types{"13"});
    pumpFor(100);
    EXPECT_TRUE(m_sender->updates().empty());

    m_sender->setContent(latin1(QString::fromUtf8("caf\xC3\xA9\n")));
    m_sender->announce({"1"});
    ASSERT_TRUE(pumpUntil([] { return clipboardText() == QString::fromUtf8("caf\xC3\xA9\n"); }));
    // Nothing it can use on offer: nothing asked.
    m_sender->announce({"2", "8"});
    pumpFor(50);
    EXPECT_EQ(m_sender->renders().size(), 2u);
}

TEST_F(LocalQtClipboardTest, WithEventsOffNothingIsNoticedOrServed)
{
    m_manager->enableClipboardEvents(false);
    m_manager->enableClipboardEvents(true);
    m_manager->enableClipboardEvents(false);
    pumpFor(20);
    QGuiApplication::clipboard()->setText(QStringLiteral("quiet"), QClipboard::Clipboard);
    pumpFor(100);
    EXPECT_TRUE(m_sender->updates().empty());
    m_sender->announce({"13"});
    pumpFor(100);
    EXPECT_TRUE(m_sender->renders().empty());
    // On twice in a row: one connection, one announcement per copy.
    m_manager->enableClipboardEvents(true);
    m_manager->enableClipboardEvents(true);
    pumpFor(20);
    QGuiApplication::clipboard()->setText(QStringLiteral("loud"), QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return !m_sender->updates().empty(); }));
    pumpFor(50);
    EXPECT_EQ(m_sender->updates().size(), 1u);
}

SenderSimulator::SimulatorPki& pki()
{
    static SenderSimulator::SimulatorPki* made = new SenderSimulator::SimulatorPki();
    return *made;
}

// The local clipboard against a simulated sender over TLS.
class LocalClipboardChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        m_rig = std::make_unique<ClipboardRig>(pki());
        m_rig->manager().addLocalClipboard(OrvClipboard::CpbQt);
        m_rig->manager().enableClipboardEvents(true);
        m_local = std::dynamic_pointer_cast<LocalQtClipboard>(m_rig->manager().localClipboard());
        ASSERT_TRUE(m_local);
        pumpFor(20);
    }
    void TearDown() override
    {
        m_rig->manager().enableClipboardEvents(false);
        m_local.reset();
        m_rig.reset();
        pumpFor(5);
    }

    std::unique_ptr<ClipboardRig> m_rig;
    std::shared_ptr<LocalQtClipboard> m_local;
};

TEST_F(LocalClipboardChannelTest, HostileChunksFromASenderAreRefusedAndTheNextContentIsPasted)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
    const struct {
        const char* name;
        std::vector<ClipboardData> chunks;
        const char* logged;
    } cases[] = {
        {"2 GB announced", {ClipboardData{4, Bytes(4, 'x'), INT_MAX - 4}}, "exceeds the limit of 67108864 bytes"},
        {"negative size", {ClipboardData{-1, Bytes(4, 'x'), 0}}, "chunk size -1 is negative"},
        {"negative remaining", {ClipboardData{4, Bytes(4, 'x'), -8}}, "sizeRemaining -8 is negative"},
        {"lying size", {ClipboardData{4096, Bytes(4, 'x'), 0}}, "differs from its 4 data bytes"},
        {"lying later chunk",
         {ClipboardData{2, Bytes(2, 'x'), 2}, ClipboardData{2, Bytes(2, 'y'), 7}},
         "differs from the 2 bytes the transfer still expects"},
    };
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        sender.peer->announce({"1"});
        ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType", 2 * round - 1)) << c.name;
        log.clear();
        for (const ClipboardData& chunk : c.chunks) {
            sender.peer->push(chunk);
        }
        ASSERT_TRUE(pumpUntil([&] { return log.anyLineHolds(c.logged); })) << c.name;
        // The sender's next content is pasted on its own.
        sender.peer->announce({"1"});
        ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType", 2 * round)) << c.name;
        const QString good = QStringLiteral("good %1").arg(round);
        sender.peer->push(ClipboardData{static_cast<Ice::Int>(latin1(good).size()), latin1(good), 0});
        ASSERT_TRUE(pumpUntil([&] { return clipboardText() == good; })) << c.name;
    }
}

TEST_F(LocalClipboardChannelTest, AnAbandonedTransferLeavesNothingForTheNextContent)
{
    ClipboardRig::Sender& sender = m_rig->addSender(1);
    sender.peer->announce({"13"});
    ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType"));
    // Half of a content, then the sender announces anew: its next content is as long as the rest
    // the first one expected, and must not be decoded together with the leftover.
    sender.peer->push(ClipboardData{4, Bytes{'o', 0, 'l', 0}, 4});
    pumpFor(50);
    sender.peer->announce({"13"});
    ASSERT_TRUE(sender.peer->waitForCall("selectClipboardType", 2));
    sender.peer->push(ClipboardData{4, Bytes{'n', 0, 0, 0}, 0});
    ASSERT_TRUE(pumpUntil([] { return clipboardText() == QStringLiteral("n"); }));
}

ClipboardData chunkOf(const std::string& bytes, Ice::Int remaining)
{
    return ClipboardData{static_cast<Ice::Int>(bytes.size()), Bytes(bytes.begin(), bytes.end()), remaining};
}

ClipboardData textChunk(const QString& text)
{
    const Bytes bytes = latin1(text);
    return ClipboardData{static_cast<Ice::Int>(bytes.size()), bytes, 0};
}

// Returns once the sender's endpoint has handed on everything the sender sent before: a sender's
// fetch is answered on the endpoint's operation thread, behind the chunks queued there.
void drain(ClipboardRig::Sender& sender)
{
    sender.remote->setFetchWaitMs(1);
    sender.peer->fetch();
}

std::size_t callsOf(const ClipboardRig::Sender& sender, const std::string& operation)
{
    const std::vector<std::string> calls = sender.peer->calls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), operation));
}

TEST_F(LocalClipboardChannelTest, AnotherSendersPushesReachNeitherTheLocalPasteNorASendersPaste)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);

    // The user pastes sender B's copy here while sender A pushes text of its own.
    b.peer->announce({"1"});
    ASSERT_TRUE(b.peer->waitForCall("selectClipboardType"));
    a.peer->push(textChunk(QStringLiteral("intruder")));
    drain(a);
    b.peer->push(textChunk(QStringLiteral("from B")));
    drain(b);
    ASSERT_TRUE(pumpUntil([] { return !clipboardText().isEmpty(); }));
    EXPECT_EQ(clipboardText(), QStringLiteral("from B"));
    EXPECT_TRUE(log.anyLineHolds("dropped: the transfer under way is another endpoint's"));

    // Sender B pastes the local text while sender A pushes: B waits for the local rendering, which
    // runs on this (the UI) thread only once its events are run.
    QGuiApplication::clipboard()->setText(QStringLiteral("local text"), QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return !b.peer->announcements().empty(); }));
    b.peer->select("1");
    drain(b);
    a.peer->push(textChunk(QStringLiteral("intruder")));
    drain(a);
    ASSERT_TRUE(pumpUntil([&] { return !b.peer->contents().empty(); }));
    EXPECT_EQ(b.peer->contents().front(), latin1(QStringLiteral("local text")));
}

TEST_F(LocalClipboardChannelTest, AChunkNobodyAskedForLeavesLaterPastesOfTheLocalTextWhole)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("local text"), QClipboard::Clipboard);
    ASSERT_TRUE(pumpUntil([&] { return !b.peer->announcements().empty(); }));
    Utilities::Testing::LogCapture log(Utilities::Log::WARN);
    // Half of a content that no paste asked for.
    a.peer->push(chunkOf("half", 4));
    drain(a);
    EXPECT_TRUE(log.anyLineHolds("dropped: no transfer asked for it"));
    EXPECT_EQ(m_rig->manager().owner(), m_local);
    for (int paste = 1; paste <= 2; ++paste) {
        b.peer->select("1");
        ASSERT_TRUE(pumpUntil([&] { return b.peer->contents().size() == static_cast<std::size_t>(paste); }));
        EXPECT_EQ(b.peer->contents().back(), latin1(QStringLiteral("local text"))) << "paste " << paste;
    }
}

TEST_F(LocalClipboardChannelTest, OverlappingCopiesFromTwoSendersPasteTheNewerCopy)
{
    ClipboardRig::Sender& a = m_rig->addSender(1);
    ClipboardRig::Sender& b = m_rig->addSender(1);
    // Sender A's old copy is under way when sender B's new copy is announced; the rest of A's
    // copy, counting down as a copy of its own would, arrives after B was asked for its copy.
    a.peer->announce({"1"});
    ASSERT_TRUE(a.peer->waitForCall("selectClipboardType"));
    a.peer->push(chunkOf("AAAA", 8));
    drain(a);
    b.peer->announce({"1"});
    ASSERT_TRUE(b.peer->waitForCall("selectClipboardType"));
    a.peer->push(chunkOf("BBBB", 4));
    a.peer->push(chunkOf("CCCC", 0));
    drain(a);
    b.peer->push(textChunk(QStringLiteral("NEWTEXT")));
    drain(b);
    ASSERT_TRUE(pumpUntil([] { return !clipboardText().isEmpty(); }));
    EXPECT_EQ(clipboardText(), QStringLiteral("NEWTEXT"));
}

TEST_F(LocalClipboardChannelTest, AFetchedTransferEndsAtTheFirstChunkThatDoesNotFit)
{
    ClipboardRig::Sender& sender = m_rig->addSender(0);
    std::vector<ClipboardData> lying;
    for (Ice::Int remaining = 7; remaining >= 0; --remaining) {
        lying.push_back(ClipboardData{1, Bytes(512 * 1024, 'x'), remaining});
    }
    const struct {
        const char* name;
        std::vector<ClipboardData> chunks;
        std::size_t fetches;
        const char* logged;
    } cases[] = {
        {"chunks carrying more than they declare", lying, 1, "chunk size 1 differs from its 524288 data bytes"},
        {"a total over the limit", {chunkOf("abcd", 64 * 1024 * 1024)}, 1, "exceeds the limit of 67108864 bytes"},
        {"a count that stops counting down",
         {chunkOf("ab", 4), chunkOf("cd", 4), chunkOf("ef", 0)},
         2,
         "differs from the 4 bytes the transfer still expects"},
        {"no data halfway", {chunkOf("ab", 2), ClipboardData{0, Bytes(), 0}}, 2, "chunk without data"},
    };
    int round = 0;
    QString pasted;
    for (const auto& c : cases) {
        ++round;
        Utilities::Testing::LogCapture log(Utilities::Log::ERROR);
        const std::size_t before = callsOf(sender, "getClipboardData");
        sender.peer->offer(c.chunks);
        sender.peer->announce({"1"});
        pumpUntil([&] {
            return log.anyLineHolds("transfer ended") || callsOf(sender, "getClipboardData") - before > c.fetches;
        });
        EXPECT_TRUE(log.anyLineHolds("transfer ended")) << c.name;
        EXPECT_TRUE(log.anyLineHolds(c.logged)) << c.name;
        EXPECT_EQ(callsOf(sender, "getClipboardData") - before, c.fetches) << c.name;

        // Nothing of it was pasted, and the sender's next content is pasted on its own.
        pumpFor(20);
        EXPECT_EQ(clipboardText(), pasted) << c.name;
        const QString good = QStringLiteral("good %1").arg(round);
        pasted = good;
        sender.peer->offer({textChunk(good)});
        sender.peer->announce({"1"});
        ASSERT_TRUE(pumpUntil([&] { return clipboardText() == good; })) << c.name;
    }
}

// The round trip through a real X clipboard: this process starts an X server of its own and runs
// the ClipboardXcbChild case in a child process on it (Qt's xcb platform), as Qt picks its
// platform once per process.
const char* const kChildFlag = "TELVANE_CLIPBOARD_XCB_CHILD";

bool onPath(const char* program)
{
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
            posix_spawn_file_actions_t* actions)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

// Waits for the process; false when it is still running at the limit.
bool waitExit(pid_t pid, int limitMs, int& status)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            return true;
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        usleep(10000);
    }
}

TEST(ClipboardXcbRoundTrip, TextMovesBetweenTheXClipboardAndASenderOverTls)
{
    if (std::getenv(kChildFlag) != nullptr) {
        GTEST_SKIP() << "inside the child";
    }
    if (!onPath("Xvfb")) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it): X clipboard round trip not run";
    }
    if (!onPath("xclip")) {
        GTEST_SKIP() << "xclip is not installed (scripts/setup.sh installs it): X clipboard round trip not run";
    }
    int displayPipe[2];
    ASSERT_EQ(pipe(displayPipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, displayPipe[0]);
    const pid_t server =
        spawn({"Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
              {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(displayPipe[1]);
    ASSERT_GT(server, 0);
    std::string number;
    pollfd wait{displayPipe[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 30000) == 1 && read(displayPipe[0], &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    close(displayPipe[0]);
    int status = 0;
    if (number.empty()) {
        kill(server, SIGTERM);
        waitExit(server, 5000, status);
        FAIL() << "Xvfb did not start";
    }
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    const pid_t child = spawn(
        {self, "--gtest_filter=ClipboardXcbChild.*"},
        {std::string(kChildFlag) + "=1", "DISPLAY=:" + number, "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=detect_leaks=0"},
        nullptr);
    ASSERT_GT(child, 0);
    const bool ended = waitExit(child, 150000, status);
    if (!ended) {
        kill(child, SIGKILL);
        waitExit(child, 5000, status);
    }
    kill(server, SIGTERM);
    int serverStatus = 0;
    waitExit(server, 10000, serverStatus);
    ASSERT_TRUE(ended) << "the X clipboard child did not finish";
    ASSERT_TRUE(WIFEXITED(status)) << "the X clipboard child died";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the X clipboard child failed (its output is above)";
}

// Runs xclip with the text on its input; it stays in the background as the selection's owner.
void xclipSet(const QTemporaryDir& dir, const QString& text)
{
    const std::string command = "xclip -selection clipboard -i >" + dir.filePath("xclip.log").toStdString() + " 2>&1";
    FILE* in = popen(command.c_str(), "w");
    ASSERT_NE(in, nullptr);
    const QByteArray bytes = text.toUtf8();
    fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), in);
    pclose(in);
}

// xclip's reading of the clipboard; this thread keeps serving X events (it owns the selection).
QString xclipGet()
{
    std::future<std::string> output = std::async(std::launch::async, [] {
        std::string text;
        FILE* out = popen("xclip -selection clipboard -o 2>&1", "r");
        if (out == nullptr) {
            return text;
        }
        char buffer[256];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), out)) > 0) {
            text.append(buffer, n);
        }
        pclose(out);
        return text;
    });
    pumpUntil([&] { return output.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
    return QString::fromUtf8(output.get().c_str());
}

TEST(ClipboardXcbChild, RoundTrip)
{
    if (std::getenv(kChildFlag) == nullptr) {
        GTEST_SKIP() << "runs only in the child of ClipboardXcbRoundTrip";
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ClipboardRig rig(pki());
    rig.manager().addLocalClipboard(OrvClipboard::CpbQt);
    rig.manager().enableClipboardEvents(true);
    pumpFor(50);
    ClipboardRig::Sender& sender = rig.addSender(1);

    // X to sender, in both formats, line ends made CR LF.
    const QString fromX = QString::fromUtf8("from X\nline two \xC3\xA9");
    xclipSet(dir, fromX);
    ASSERT_TRUE(pumpUntil([&] { return !sender.peer->announcements().empty(); }));
    EXPECT_EQ(sender.peer->announcements().front(), (Types{"13", "1"}));
    sender.peer->select("13");
    ASSERT_TRUE(pumpUntil([&] { return sender.peer->contents().size() == 1; }));
    EXPECT_EQ(sender.peer->contents().back(), utf16(fromX));
    sender.peer->select("1");
    ASSERT_TRUE(pumpUntil([&] { return sender.peer->contents().size() == 2; }));
    EXPECT_EQ(sender.peer->contents().back(), latin1(fromX));

    // Sender to X, in both formats, line ends made LF.
    const struct {
        const char* format;
        QString text;
    } offers[] = {
        {"1", QString::fromUtf8("sim\r\ntext \xC3\xA9")},
        {"13", QString::fromUtf8("wide\r\ntext \xE2\x82\xAC")},
    };
    for (const auto& offer : offers) {
        QString wire = offer.text;
        wire.remove(QChar('\r'));
        sender.peer->setContent(offer.format, std::string(offer.format) == "13" ? utf16(wire) : latin1(wire));
        sender.peer->announce({offer.format});
        QString expected = offer.text;
        CU::convertCRLFToLF(expected);
        ASSERT_TRUE(pumpUntil([&] { return clipboardText() == expected; })) << offer.format;
        EXPECT_EQ(xclipGet(), expected) << offer.format;
    }
    // The sender's text written to the X clipboard was not announced back.
    pumpFor(100);
    EXPECT_EQ(sender.peer->announcements().size(), 1u);
}

} // namespace
