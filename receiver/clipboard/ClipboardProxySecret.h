#pragma once

#include <string>

// The proof that a client of the loopback clipboard proxy runs as this user: a per-run secret of
// 32 random bytes (64 hexadecimal digits) in a file only this user may read (0600), in a folder
// only this user may enter (0700). A client reads the file and offers its text in the request
// context of registerClient under kContextKey; anyone else on the machine can reach the loopback
// port but not the file.
//
// Threads: made and destroyed by the proxy servant's owner; matches from any thread.
namespace OrvClipboard {

class ClipboardProxySecret {
public:
    static constexpr const char* kContextKey = "clipboard-proxy-secret";

    // Writes folder/name, creating folder (0700) when missing. Throws Utilities::Exception,
    // naming the path, for a folder that is a symbolic link, not this user's, or open to others,
    // and for a file that exists already or cannot be written.
    ClipboardProxySecret(const std::string& folder, const std::string& name);
    // Removes the file; the secret is wiped.
    ~ClipboardProxySecret();
    ClipboardProxySecret(const ClipboardProxySecret&) = delete;
    ClipboardProxySecret& operator=(const ClipboardProxySecret&) = delete;

    const std::string& path() const { return m_path; }
    // Whether offered is the secret, in time that does not depend on where they differ.
    bool matches(const std::string& offered) const;

    // This user's folder under the system's temporary folder.
    static std::string defaultFolder();

private:
    std::string m_path;
    std::string m_secret;
};

} // namespace OrvClipboard
