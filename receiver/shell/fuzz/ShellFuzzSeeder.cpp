// Writes the seeds of one of the shell's fuzz targets ("commandLine" or "settingsFiles") into the
// folder given after it: every
// option of the receiver's table with and without its parameters, connection-file arguments, and
// settings files made by the settings table itself (a saved table, an archive written through
// QSettings with groups, escapes and lists) beside hand-written lines that start-up must survive.
#include "StartupScratch.h"

#include "receiver/shell/CommandLineTranslator.h"
#include "receiver/ui/receiver/UserProperties.h"

#include <QSettings>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? std::string(1, '\0') : std::string()) + parts[i];
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s commandLine|settingsFiles <seed folder>\n", argv[0]);
        return 2;
    }
    const std::string wanted = argv[1];
    const std::filesystem::path folder = argv[2];
    std::filesystem::create_directories(folder);
    int count = 0;
    auto seed = [&](const char* kind, const std::string& bytes) {
        if (wanted == kind) {
            std::ofstream(folder / ("seed" + std::to_string(++count)), std::ios::binary) << bytes;
        }
    };

    StartupScratch scratch;
    const std::vector<std::vector<std::string>> lines = {
        {"-version"},
        {"-help"},
        {"-?"},
        {"-nosplash", "-enablexim"},
        {"-config", "@sent.telvane"},
        {"-config"},
        {"@sent.telvane"},
        {"@sent.telvane", "-v"},
        {"-directory", "a", "b", "-nosplash"},
        {"-directory"},
        {"-enableIceAutomation", "/tmp/proxy"},
        {"-enableIceAutomation", "-nosplash"},
        {"Telvane.Log.Level=INFO"},
        {"Telvane.Properties.ConfigFile=@sent.telvane"},
        {"/RegServer"},
        {"-Embedding"},
        {"x.telvane"},
        {"\"quoted.telvane\""},
        {"=", "Telvane.=", ".telvane"},
    };
    for (const auto& line : lines) {
        seed("commandLine", joined(line));
    }

    // A table saved by the table, and an archive written through QSettings.
    auto table = std::make_shared<Receiver::UserProperties>();
    const std::string saved = scratch.write("saved.properties", "");
    table->save(saved);
    {
        QSettings archive(QSettings::UserScope, "Tavix", "telvane");
        archive.setValue("Telvane.RecentSenders", QStringList{"host1", "host2:5000"});
        archive.setValue("Telvane.Network.Port", 5000);
        archive.setValue("Telvane.Display.Name", QString("a=b;c\\d \"e\"\n"));
        archive.setValue("Telvane.Session.0.Display.Width", 1920);
        archive.setValue("group/Telvane.Audio", true);
        archive.sync();
    }
    const std::string archive = readAll(scratch.archiveFile());
    // Values with line breaks, which the archive carries and a property file line cannot.
    {
        QSettings injected(QSettings::UserScope, "Tavix", "telvane");
        injected.clear();
        injected.setValue("Telvane.WindowMode", QString("x\nTelvane.Log.Filename=elsewhere.log"));
        injected.setValue("Telvane.RecentSenders", QString("host1\r\nTelvane.Log.Level=DEBUG"));
        injected.sync();
    }
    const std::string lineBreaks = readAll(scratch.archiveFile());
    const std::string admin = "Telvane.Audio.IsMutable=0\nTelvane.Network.Port=5000\n# comment\n  \n";
    const std::string connection = "Telvane.Network.Port=5001\nTelvane.Log.Filename=/tmp/x.log\n"
                                   "Telvane.Log.Filename.IsMutable=1\nTelvane.Properties.ConfigFile=/etc/passwd\n";
    const std::vector<std::vector<std::string>> files = {
        {admin, archive, connection},
        {readAll(saved), "", ""},
        {"", "[General]\nTelvane.Network.Port=@Invalid()\n[%General]\nkey=\"unterminated\n", "=\n==\n.IsMutable=0\n"},
        {"", archive, readAll(saved)},
        {"", lineBreaks, ""},
    };
    for (const auto& sections : files) {
        seed("settingsFiles", joined(sections));
    }
    return 0;
}
