#pragma once

#include <boost/filesystem/path.hpp>

#include <fstream>
#include <string>

namespace Receiver {

// Puts the default gesture configuration in place of the user's. Stateless; runs on its caller's
// thread and takes no lock. The storage makes one per reset.
class GestureToActionConfigRestorer {
public:
    virtual ~GestureToActionConfigRestorer();

    // Copies the default file over the configuration file. Throws Utilities::Exception when the
    // folder of the default file is unknown, which is always the case on this platform; nothing is
    // created or overwritten then.
    void restoreDefaultConfigFile(const boost::filesystem::path& folder, const std::string& configFileName,
                                  const std::string& defaultConfigFileName);

    // The folder of the default file; throws Utilities::Exception, as no such folder is given here.
    boost::filesystem::path getDefaultConfigFilePath();

    // Makes sure something exists at the path, creating missing directories; false (and an ERROR
    // line) when the file system fails.
    bool createDirectoryStructure(const boost::filesystem::path& path);

    // Copies what remains of the open default file into the target, byte for byte, and closes the
    // input. A target that cannot be opened is logged and the input is left open for its owner.
    void createConfigFile(std::ifstream& defaultFile, const std::string& targetPath);
};

} // namespace Receiver
