#pragma once

#include "utilities/LibraryLoader/ILibraryAuthenticator.h"

// Accepts every file. Only for callers that have already vetted the file themselves (tests, or an
// extension manager told not to authenticate); the program's own loaders use
// TrustedFolderAuthenticator.
class NullLibraryAuthenticator : public ILibraryAuthenticator {
public:
    bool hasValidSignature(const std::string& path) override;
    std::string error() override;
};
