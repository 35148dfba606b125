#include "receiver/security/CertificateStore.h"
#include "receiver/security/KnownSendersFile.h"
#include "receiver/security/SignatureVerifier.h"
#include "receiver/security/testing/TrustSettings.h"

#include "Properties/PropertiesGlobalAccessor.h"
#include "Properties/PropertiesSystem.h"
#include "utilities/Log/testing/LogCapture.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace Security;
using Kind = CertificateInfo::CertificateErrors;
using Utilities::Testing::LogCapture;

namespace {

// A sender remembered as accepted, with one certificate that was accepted while expired (so
// that loading keeps it whatever its date). Without an expiration, the entry has none.
std::string knownSender(const char* expiration = "1000")
{
    const std::string date =
        expiration == nullptr ? std::string() : "Certificate0\\ExpirationDate=" + std::string(expiration) + "\n";
    return "[known.example]\nAccepted=true\n" + date + "Certificate0\\Errors\\0=true\n";
}

CertificateChain knownChain(std::int64_t expirationSeconds = 1000)
{
    CertificateChain chain;
    chain.host = "known.example";
    CertificateInfo certificate;
    certificate.expiration = CertificateInfo::TimePoint(std::chrono::seconds(expirationSeconds));
    certificate.errors = {Kind::Expired};
    chain.certificates.push_back(certificate);
    return chain;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// A known-senders store in a temporary home of its own.
class KnownSendersTest : public ::testing::Test {
public:
    std::string home() const { return m_home.path().toStdString(); }
    std::string folder() const { return home() + "/Tavix"; }
    std::string file() const { return folder() + "/KnownSenders.conf"; }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
        m_properties = Security::Testing::installTrustSettings();
    }
    void TearDown() override { PropertiesGlobalAccessor::ClearInstance(); }

    // The file as the user's own store leaves it: folder 0700, file 0600.
    void writeStore(const std::string& text)
    {
        QDir().mkpath(QString::fromStdString(folder()));
        ::chmod(folder().c_str(), 0700);
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << text;
        ::chmod(file().c_str(), 0600);
        // Qt keeps a parsed settings file in a process-wide cache and reads it again only when
        // its size or modification time (to the millisecond) differs: two rows of the same length
        // written within one millisecond would otherwise read the earlier row. Each write is
        // dated a second apart.
        static std::atomic<long> writes{0};
        const struct timespec stamp {
            1000000000L + writes.fetch_add(1), 0
        };
        const struct timespec stamps[2] = {stamp, stamp};
        ::utimensat(AT_FDCWD, file().c_str(), stamps, 0);
    }

    static std::unique_ptr<CertificateStore> openStore()
    {
        return std::make_unique<CertificateStore>(std::make_shared<SignatureVerifier>());
    }

    QTemporaryDir m_home;
    std::shared_ptr<Utilities::PropertiesSystem> m_properties;
};

TEST_F(KnownSendersTest, FileIsTheUsersKnownSendersSettings)
{
    EXPECT_EQ(KnownSendersFile().path(), file());
    EXPECT_EQ(
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavix", "KnownSenders").fileName().toStdString(),
        file());
}

// Whatever the file holds, the date comes out as a time the clock can hold, and what could not
// be read is logged with where it was.
TEST_F(KnownSendersTest, ExpirationDatesOutsideTheClockReadAsTheEpoch)
{
    const struct {
        const char* name;
        const char* stored;
        std::int64_t seconds;
        bool logged;
    } table[] = {
        {"whole seconds", "1000", 1000, false},
        {"fraction dropped", "1000.75", 1000, false},
        {"far beyond the clock", "1e308", 0, true},
        {"not a number", "nan", 0, true},
        {"infinite", "inf", 0, true},
        {"seconds whose microseconds overflow", "9.3e12", 0, true},
        {"as far before the epoch", "-9.3e12", 0, true},
        {"text", "soon", 0, true},
        {"empty", "", 0, true},
        {"missing", nullptr, 0, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        writeStore(knownSender(row.stored));
        LogCapture log(Utilities::Log::WARN);
        const auto store = openStore();
        EXPECT_TRUE(store->isKnownChain(knownChain(row.seconds)));
        const std::string said = row.stored == nullptr
                                     ? "known.example Certificate0 has no ExpirationDate"
                                     : "known.example Certificate0 ExpirationDate \"" + std::string(row.stored) + "\"";
        EXPECT_EQ(log.anyLineHolds(said), row.logged);
    }
}

struct HostileCase {
    const char* name;
    // Turns the user's own store (folder 0700, file 0600) into what arrived.
    std::function<void(const KnownSendersTest&)> arrive;
    const char* reason;
    bool needsRoot = false;
};

// A file anybody but the user could have written, or one that cannot be what the store wrote, is
// neither read nor written: nothing is known from it, the reason is logged, and a decision to
// remember lasts for this run.
TEST_F(KnownSendersTest, HostileFileIsNeitherReadNorWritten)
{
    const HostileCase table[] = {
        {"file others can write", [](const KnownSendersTest& t) { ::chmod(t.file().c_str(), 0602); },
         "others can write to the file"},
        {"file the group can write", [](const KnownSendersTest& t) { ::chmod(t.file().c_str(), 0620); },
         "others can write to the file"},
        {"folder others can write", [](const KnownSendersTest& t) { ::chmod(t.folder().c_str(), 0777); },
         "others can write to the folder"},
        {"file of another user",
         [](const KnownSendersTest& t) { ASSERT_EQ(::chown(t.file().c_str(), 65534, 65534), 0); },
         "belongs to user 65534", true},
        {"folder of another user",
         [](const KnownSendersTest& t) { ASSERT_EQ(::chown(t.folder().c_str(), 65534, 65534), 0); },
         "belongs to user 65534", true},
        {"symbolic link to the user's own file",
         [](const KnownSendersTest& t) {
             const std::string elsewhere = t.home() + "/elsewhere.conf";
             ASSERT_EQ(::rename(t.file().c_str(), elsewhere.c_str()), 0);
             ASSERT_EQ(::symlink(elsewhere.c_str(), t.file().c_str()), 0);
         },
         "is a symbolic link"},
        {"larger than the limit",
         [](const KnownSendersTest& t) { ASSERT_EQ(::truncate(t.file().c_str(), KnownSendersFile::kMaxSize + 1), 0); },
         "more than the limit of 4194304"},
        {"not a settings file",
         [](const KnownSendersTest& t) { std::ofstream(t.file(), std::ios::app) << "this line is no setting\n"; },
         "does not parse"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && ::geteuid() != 0) {
            // Giving a file away takes root; the row is left out elsewhere.
            continue;
        }
        writeStore(knownSender());
        row.arrive(*this);
        const std::string target = home() + "/elsewhere.conf";
        const std::string arrived = contents(file());
        {
            LogCapture log(Utilities::Log::WARN);
            const auto store = openStore();
            EXPECT_FALSE(store->isKnownChain(knownChain()));
            EXPECT_EQ(log.linesWith("Known senders are not read").size(), 1u);
            EXPECT_TRUE(log.anyLineHolds(row.reason));

            CertificateChain other;
            other.host = "other.example";
            store->checkCertificateChain(other);
            store->saveCertificate(other, true);
            EXPECT_TRUE(store->isKnownChain(other));
            EXPECT_TRUE(log.anyLineHolds("Certificate[other.example] is remembered for this run only"));
        }
        EXPECT_EQ(contents(file()), arrived) << "nothing written, through a link neither";
        const auto reloaded = openStore();
        CertificateChain other;
        other.host = "other.example";
        reloaded->checkCertificateChain(other);
        EXPECT_FALSE(reloaded->isKnownChain(other));
        // The next row starts from a clean home.
        ASSERT_EQ(::lchown(folder().c_str(), ::geteuid(), ::getegid()), 0);
        ::chmod(folder().c_str(), 0700);
        ::unlink(file().c_str());
        ::unlink(target.c_str());
    }
}

TEST_F(KnownSendersTest, SavedFileIsForTheUserAlone)
{
    CertificateChain chain;
    chain.host = "new.example";
    {
        const auto store = openStore();
        store->checkCertificateChain(chain);
        store->saveCertificate(chain, true);
    }
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_TRUE(openStore()->isKnownChain(chain));

    // A file an earlier version left readable by all is still read, and made private on the
    // next save.
    ::chmod(file().c_str(), 0644);
    {
        const auto store = openStore();
        EXPECT_TRUE(store->isKnownChain(chain));
        store->saveCertificate(chain, false);
    }
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_TRUE(openStore()->isKnownChain(chain));
}

// Qt keeps a parsed file in a cache of the process and reports no error to the next reader of
// the same unchanged file: the second store used to read, as far as Qt got, a file the first
// had refused.
TEST_F(KnownSendersTest, MalformedFileIsRefusedByEveryStoreOfTheProcess)
{
    writeStore(knownSender() + "[broken\nAccepted=\"true\n");
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE(open);
        LogCapture log(Utilities::Log::WARN);
        const auto store = openStore();
        EXPECT_FALSE(store->isKnownChain(knownChain()));
        EXPECT_TRUE(log.anyLineHolds("does not parse as a settings file"));
    }
}

// A group is read only under the name the store writes for its host: "a%23b" is how a group
// of the host "a#b" would read if a percent escape the store never writes were decoded, and it
// sorts after the store's own "a#b", so its acceptance used to replace the saved refusal.
TEST_F(KnownSendersTest, GroupUnderAnotherSpellingOfTheHostIsNotRead)
{
    const std::string certificate = "Certificate0\\ExpirationDate=1000\nCertificate0\\Errors\\0=true\n";
    writeStore("[a%23b]\nAccepted=false\n" + certificate + "[a%2523b]\nAccepted=true\n" + certificate);
    CertificateChain chain = knownChain();
    chain.host = "a#b";
    LogCapture log(Utilities::Log::WARN);
    const auto store = openStore();
    EXPECT_EQ(store->knownDecision(chain), std::optional<bool>(false));
    EXPECT_TRUE(log.anyLineHolds("a%23b is not the name this program writes for its host"));
}

class DenyingPrompt : public IUIPrompt {
public:
    std::pair<bool, bool> promptForResponse(const CertificateChain&) override { return {false, false}; }
};

// A chain the store denied stays denied while another handshake with the same host keeps
// replacing the cached decision: its match and its decision are read together.
TEST_F(KnownSendersTest, DecisionBelongsToTheChainThatMatched)
{
    LogCapture quiet(Utilities::Log::ERROR);
    const auto store = openStore();
    store->setUIPrompt(std::make_shared<DenyingPrompt>());
    const auto connection = [](const char* cipher) {
        CertificateChain chain;
        chain.host = "sender.example";
        chain.cipher = cipher;
        return chain;
    };
    CertificateChain denied = connection("TLS_DENIED");
    CertificateChain accepted = connection("TLS_ACCEPTED");
    store->checkCertificateChain(denied);
    store->checkCertificateChain(accepted);
    store->cacheCertificate(denied, false);

    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop.load()) {
            store->cacheCertificate(accepted, true);
            store->cacheCertificate(denied, false);
        }
    });
    int admitted = 0;
    for (int i = 0; i < 50000; ++i) {
        CertificateChain incoming = connection("TLS_DENIED");
        admitted += store->validateCert(incoming) ? 1 : 0;
    }
    stop = true;
    other.join();
    EXPECT_EQ(admitted, 0);
}

} // namespace
