#include "utilities/SystemInfo/SystemInfoLog.h"
#include "utilities/Log/SecretMask.h"
#include "utilities/Log/testing/LogCapture.h"
#include "utilities/SystemInfo/MacSystemSoftwareInfo.h"
#include "utilities/SystemInfo/SystemHardwareInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Log = Utilities::Log;
using Utilities::Testing::LogCapture;

namespace {

const std::string kSerial = "C02XK1ABJG5H";
const std::string kUuid = "4C4C4544-0042-3510-8052-B4C04F335231";

class KnownHardware : public Utilities::SystemHardwareInfo {
public:
    explicit KnownHardware(bool throwAtCores = false) : m_throwAtCores(throwAtCores)
    {
        m_model = "Workstation9,1";
        m_serialNumber = kSerial;
        m_biosUuid = kUuid;
        m_numCores = 12;
        m_isTavixOrQuorrel = true;
        m_isVdi = false;
        m_touchCapable = true;
    }
    int getNumCores() const override
    {
        if (m_throwAtCores) {
            throw Utilities::Exception("no core count");
        }
        return m_numCores;
    }
    bool biosManufacturerContains(const std::string&) const override { return false; }
    bool biosModelContains(const std::string&) const override { return false; }

private:
    bool m_throwAtCores;
};

class KnownSoftware : public Utilities::MacSystemSoftwareInfo {
public:
    KnownSoftware() : MacSystemSoftwareInfo(14, 2, 1) {}
    void getHostName(std::string& name) const override { name = "desk-0815.example.org"; }
};

// The captured lines without the logger's date and time.
std::vector<std::string> texts(const LogCapture& capture)
{
    std::vector<std::string> out;
    for (const std::string& line : capture.lines()) {
        const std::size_t level = line.find(" - ");
        out.push_back(line.substr(level == std::string::npos || level < 5 ? 0 : level - 5));
    }
    return out;
}

} // namespace

TEST(MaskIdentifier, KeepsOnlyTheLastFourCharacters)
{
    struct Row {
        const char* name;
        std::string value;
        std::string masked;
    };
    for (const Row& row : {Row{"Empty", "", ""}, Row{"Short", "ab", "****"}, Row{"Four", "abcd", "****"},
                           Row{"Five", "abcde", "*bcde"}, Row{"Serial", kSerial, "********JG5H"}}) {
        EXPECT_EQ(Log::maskIdentifier(row.value), row.masked) << row.name;
    }
}

TEST(LogHardwareInfo, WritesTheLabelsInOrderWithIdentifiersMaskedAtInfo)
{
    g_logger.m_procFormat = 3;
    LogCapture capture(Log::INFO);
    Utilities::LogHardwareInfo(KnownHardware());
    EXPECT_EQ(texts(capture), (std::vector<std::string>{
                                  "INFO  - Model            : Workstation9,1\n",
                                  "INFO  - Serial number    : ********JG5H\n",
                                  "INFO  - BIOS UUID        : " + Log::maskIdentifier(kUuid) + "\n",
                                  "INFO  - Number of Cores  : 12\n",
                                  "INFO  - Is Tavix System  : 1\n",
                                  "INFO  - Is VDI           : 0\n",
                                  "INFO  - Is Touch Enabled : 1\n",
                                  "INFO  - Graphic Adapters : Unknown\n",
                              }));
    EXPECT_FALSE(capture.anyLineHolds(kSerial));
    EXPECT_FALSE(capture.anyLineHolds(kUuid.substr(0, 8)));
}

TEST(LogHardwareInfo, IdentifiersInClearOnlyAtDebugAndNothingBelowInfo)
{
    {
        LogCapture capture(Log::DEBUG);
        Utilities::LogHardwareInfo(KnownHardware());
        EXPECT_TRUE(capture.anyLineHolds("Serial number    : " + kSerial + "\n"));
        EXPECT_TRUE(capture.anyLineHolds("BIOS UUID        : " + kUuid + "\n"));
    }
    LogCapture capture(Log::WARN);
    Utilities::LogHardwareInfo(KnownHardware());
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LogHardwareInfo, AnExceptionEndsTheDescriptionWithOneErrorLine)
{
    LogCapture capture(Log::INFO);
    Utilities::LogHardwareInfo(KnownHardware(true));
    const std::vector<std::string> lines = texts(capture);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].find("INFO  - BIOS UUID"), 0u);
    EXPECT_EQ(lines[3], "ERROR - Utilities::LogHardwareInfo - exception: no core count\n");
}

TEST(LogHardwareInfo, ThePlatformsDescriptionIsWritten)
{
    LogCapture capture(Log::INFO);
    Utilities::LogHardwareInfo();
    EXPECT_EQ(capture.lines().size(), 8u);
    EXPECT_TRUE(capture.anyLineHolds("Number of Cores  : "));
}

TEST(LogSoftwareInfo, VersionAndMaskedHostAtInfoNoLinuxLines)
{
    g_logger.m_procFormat = 3;
    const KnownSoftware info;
    LogCapture capture(Log::INFO);
    Utilities::LogSoftwareInfo(info);
    EXPECT_EQ(texts(capture), (std::vector<std::string>{
                                  "INFO  - OSVersionString  : " + info.getOSVersionString() + " " +
                                      info.getOSVersionBuildString() + "\n",
                                  "INFO  - Hostname         : " + Log::maskIdentifier("desk-0815.example.org") + "\n",
                              }));
    EXPECT_NE(info.getOSVersionString().find("14.2"), std::string::npos);
}

TEST(LogSoftwareInfo, DebugAddsTheClearHostAndTheSpacesLine)
{
    LogCapture capture(Log::DEBUG);
    Utilities::LogSoftwareInfo(KnownSoftware());
    const std::vector<std::string> lines = texts(capture);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "INFO  - Hostname         : desk-0815.example.org\n");
    EXPECT_TRUE(lines[2] == "DEBUG - Screens have separate spaces, borderless mode may not work\n" ||
                lines[2] == "DEBUG - Screens have a single space, borderless mode should work\n")
        << lines[2];
}
