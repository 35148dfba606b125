#pragma once

#include "utilities/LibraryLoader/ILibraryAuthenticator.h"

#include <string>

// Accepts a library only when nobody but the user (or root) could have put it there: the file,
// after symbolic links are resolved, lies inside the trusted folder; it is a regular file; and the
// file and every folder from it up to the trusted folder (included) are owned by the effective
// user or by root and are writable neither by their group nor by others. Since no one else can
// change any of those folders, the file cannot be swapped between this check and its opening.
// The folders above the trusted one are not examined: the program's installation is trusted as
// far as its own folder.
//
// Used on one thread at a time (error() reports that thread's last check).
class TrustedFolderAuthenticator : public ILibraryAuthenticator {
public:
    explicit TrustedFolderAuthenticator(std::string trustedFolder);

    bool hasValidSignature(const std::string& path) override;
    std::string error() override;

private:
    // Empty when accepted, else the reason, naming the path at fault.
    std::string check(const std::string& path) const;

    std::string m_trustedFolder;
    std::string m_error;
};
