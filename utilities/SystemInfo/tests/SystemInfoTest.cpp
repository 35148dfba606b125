/*
 * Checks the hardware, software, platform and file-permission queries, partly against the machine
 * the tests run on and partly against fixed inputs. The fixed inputs are a version passed to a
 * constructor, a hardware subclass with made-up firmware texts, and small files in a temporary
 * directory. Failures that the queries absorb are checked through captured log lines, copied out
 * while the capture object is still alive.
 */
#include "platform/SystemInfo/SystemDescription.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/SystemInfo/FilePermissions.h"
#include "utilities/SystemInfo/MacSystemHardwareInfo.h"
#include "utilities/SystemInfo/MacSystemSoftwareInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch directory named after the process id, so test processes running side by side don't
// collide. Within one process the name is the same each time, so keep only one alive at a time:
// the first destructor deletes the directory for both.
struct TempDir {
    fs::path path;
    TempDir() : path(fs::temp_directory_path() / ("telvane-sysinfo-" + std::to_string(::getpid())))
    {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string write(const std::string& name, const std::string& content)
    {
        // The stream is a temporary that closes at the end of this statement, so the content is
        // written out before the path is returned. Binary mode keeps bytes such as a carriage
        // return as given.
        std::ofstream(path / name, std::ios::binary) << content;
        return (path / name).string();
    }
};

TEST(SystemHardwareInfo, ConcurrentFirstCallsShareOneDescription)
{
    std::shared_ptr<Utilities::SystemHardwareInfo> a;
    std::shared_ptr<Utilities::SystemHardwareInfo> b;
    std::thread t1([&] { a = Utilities::getSystemHardwareInfo(); });
    std::thread t2([&] { b = Utilities::getSystemHardwareInfo(); });
    t1.join();
    t2.join();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Utilities::getSystemHardwareInfo(), a);
    // Counts constructions, not pointers: a second instance built in the race and thrown away
    // could leave a and b equal, but would make this 2.
    EXPECT_EQ(Utilities::MacSystemHardwareInfo::instancesBuilt(), 1);
}

TEST(SystemHardwareInfo, ThisPlatformHasNoMachineClassFlags)
{
    auto info = Utilities::getSystemHardwareInfo();
    EXPECT_FALSE(info->isTavixOrQuorrel());
    EXPECT_FALSE(info->isReruz());
    EXPECT_FALSE(info->isVantorEnabled());
    EXPECT_FALSE(info->isVdiEnvironment());
    EXPECT_FALSE(info->isTouchCapable());
    EXPECT_EQ(info->getSerialNumber(), "");
    EXPECT_EQ(info->getAdapterList(), "Unknown");
    EXPECT_GE(info->getNumCores(), 1);
    EXPECT_FALSE(info->biosManufacturerContains("VMWARE"));
    EXPECT_EQ(info->getModel(), Platform::hardwareModel());
}

// A platform whose firmware tests answer, to exercise the probes.
class ProbedHardware : public Utilities::SystemHardwareInfo {
public:
    ProbedHardware(std::string manufacturer, std::string model, bool throws)
        : m_manufacturer(std::move(manufacturer)), m_modelText(std::move(model)), m_throws(throws)
    {
        // The probes run in this constructor's body because virtual calls made from the base
        // constructor would not reach the overrides below, and those overrides need the strings
        // already initialised.
        initIsTavixOrQuorrel();
        initIsWorkstationReruz();
        initIsPelluReruz();
        initIsVdi();
    }
    bool biosManufacturerContains(const std::string& text) const override
    {
        if (m_throws) {
            throw Utilities::SystemHardwareInfoException("firmware table unreadable");
        }
        return m_manufacturer.find(text) != std::string::npos;
    }
    bool biosModelContains(const std::string& text) const override
    {
        return m_modelText.find(text) != std::string::npos;
    }

private:
    std::string m_manufacturer;
    std::string m_modelText;
    bool m_throws;
};

TEST(SystemHardwareInfo, ProbesSetFlagsAndSurviveThrowingTests)
{
    Utilities::Testing::LogCapture capture;
    ProbedHardware vdi("MICROSOFT", "Virtual Machine", false);
    ProbedHardware workstation("Tavix Inc.", "Reruz Workstation Z8", false);
    ProbedHardware failing("", "", true);
    const std::vector<std::string> lines = capture.lines();
    EXPECT_TRUE(vdi.isVdiEnvironment());
    EXPECT_FALSE(vdi.isTavixOrQuorrel());
    EXPECT_TRUE(workstation.isReruz());
    EXPECT_TRUE(workstation.isWorkstationReruz());
    EXPECT_FALSE(workstation.isPelluReruz());
    EXPECT_TRUE(failing.isTavixOrQuorrel()) << "a failed probe keeps the base default";
    // Both lines come from the third object, whose manufacturer test throws; the first two objects
    // never throw. The assertion ends the test before the indexing below could read past the end.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("SystemHardwareInfo::initIsTavixOrQuorrel: SystemHardwareInfoException"),
              std::string::npos);
    EXPECT_NE(lines[1].find("SystemHardwareInfo::initIsVdi: SystemHardwareInfoException"), std::string::npos);
}

TEST(SystemSoftwareInfo, VersionTextsAndNumericComparison)
{
    const Utilities::MacSystemSoftwareInfo info(14, 5, 3);
    // The patch number is in none of the expected texts: 14, 5, 3 gives "14.5".
    const std::string expected = Platform::osProductName() + " 14.5";
    EXPECT_EQ(info.getOSVersionString(), expected);
    EXPECT_EQ(info.getOSVersionBuild(), "14.5");
    EXPECT_EQ(info.getOSVersionBuildString(), "");
    EXPECT_TRUE(info.isOSVersionEqualTo(expected));
    EXPECT_FALSE(info.isOSVersionEqualTo(WinOSNames::WINDOWS_7));
    EXPECT_TRUE(info.isOSVersionGreaterOrEqualThan(MacOSVersions::MAC_OS_SIERRA));
    EXPECT_TRUE(info.isWindowsXPOrLater());
    EXPECT_TRUE(info.isMacOS());
    EXPECT_FALSE(info.isWindowsXP());
    std::string host = "x";
    info.getHostName(host);
    EXPECT_EQ(host, "unknown");
    info.getFQDName(host);
    EXPECT_EQ(host, "unknown");
}

// Each row builds major.minor with patch 0 and compares it with other. 10.10 against 10.9 is true
// because 10 > 9, although text order puts "10.10" first; 10.1 against 10.10 is false because 1 <
// 10, although as decimal fractions they would be equal.
TEST(SystemSoftwareInfo, ComponentsCompareAsNumbers)
{
    struct Case {
        const char* name;
        long major;
        long minor;
        const char* other;
        bool greaterOrEqual;
    } cases[] = {
        {"tenTenIsNewerThanTenNine", 10, 10, "10.9", true}, {"tenTenDiffersFromTenOne", 10, 1, "10.10", false},
        {"tenOneIsNotTenTen", 10, 10, "10.1", true},        {"equal", 10, 12, "10.12", true},
        {"missingComponentIsZero", 11, 0, "11", true},      {"olderMajor", 9, 99, "10.0", false},
        {"threeParts", 10, 15, "10.15.1", false},
    };
    for (const Case& c : cases) {
        const Utilities::MacSystemSoftwareInfo info(c.major, c.minor, 0);
        EXPECT_EQ(info.isOSVersionGreaterOrEqualThan(c.other), c.greaterOrEqual) << c.name;
    }
}

TEST(SystemSoftwareInfo, TextThatIsNoVersionIsLoggedAndFalse)
{
    std::vector<std::string> lines;
    g_logger.setLevel(Utilities::Log::DEBUG);
    {
        Utilities::Testing::LogCapture capture;
        const Utilities::MacSystemSoftwareInfo info(14, 5, 0);
        // Each text breaks the dotted-number form in its own way: nothing at all, letters, an
        // empty middle or last component, a sign, an exponent. Each call logs one line, hence the
        // six expected below.
        for (const char* bad : {"", "abc", "10..1", "1.2.", "-3", "1e5"}) {
            EXPECT_FALSE(info.isOSVersionGreaterOrEqualThan(bad)) << bad;
        }
        lines = capture.lines();
    }
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("SystemSoftwareInfo::isOSVersionGreaterOrEqualThan - Can't compare WinOS versions."),
              std::string::npos)
        << lines[0];
}

TEST(SystemSoftwareInfo, TheRunningSystemHasADottedVersion)
{
    const Utilities::MacSystemSoftwareInfo info;
    EXPECT_NE(info.getVersionNumber().find('.'), std::string::npos);
    // 0.0 is the lowest version, so this holds whatever system runs the test.
    EXPECT_TRUE(info.isOSVersionGreaterOrEqualThan("0.0"));
}

TEST(PlatformSystemDescription, FirstOutputIsTrimmedAndBounded)
{
    TempDir dir;
    EXPECT_EQ(Platform::readFirstOutput(dir.write("model", "Mac14,2\r\n\n")), "Mac14,2");
    EXPECT_EQ(Platform::readFirstOutput(dir.write("long", std::string(300, 'x'))), std::string(255, 'x'));
    EXPECT_EQ(Platform::readFirstOutput((dir.path / "missing").string()), "");
    long major = -1, minor = -1, patch = -1;
    EXPECT_TRUE(Platform::osVersion(major, minor, patch));
    EXPECT_GT(major, 0);
}

TEST(FilePermissions, ReadableAndExecutableTests)
{
    TempDir dir;
    const std::string file = dir.write("guide.pdf", "pdf");
    const std::string tool = dir.write("tool", "#!/bin/sh\n");
    // A file written through a stream gets no execute bit, so the tool needs this before it can
    // count as executable.
    fs::permissions(tool, fs::perms::owner_all);
    fs::create_directories(dir.path / "Viewer.app" / "Contents");
    EXPECT_TRUE(Utilities::FilePermissions::isFileReadable(file));
    // A directory normally has read and execute bits of its own, so the two checks on the plain
    // directory show that those bits alone don't decide. The Viewer.app directory, with Contents
    // inside, is still accepted as executable.
    EXPECT_FALSE(Utilities::FilePermissions::isFileReadable(dir.path.string()));
    EXPECT_FALSE(Utilities::FilePermissions::isFileReadable((dir.path / "none").string()));
    EXPECT_TRUE(Utilities::FilePermissions::isFileExecutable(tool));
    EXPECT_FALSE(Utilities::FilePermissions::isFileExecutable(dir.path.string()));
    EXPECT_TRUE(
        Utilities::FilePermissions::isFileExecutable(QString::fromStdString((dir.path / "Viewer.app").string())));
}

} // namespace
