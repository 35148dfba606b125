#pragma once

#include "FileDirectory.h"

#include <mutex>

namespace Receiver {

// The file directory on this platform: the user is the login name of the process's real user id,
// upper case without white space, in the domain "UNIX-DOMAIN" (which matches any domain column).
class X11FileDirectory : public FileDirectory {
    Q_OBJECT
public:
    // The process-wide directory, made on first use; any thread.
    static X11FileDirectory* Instance();

    bool getUserName() override;

protected:
    X11FileDirectory() = default;
    ~X11FileDirectory() override;

    // The login name of the real user id; empty when it cannot be looked up.
    virtual std::string loginName() const;

private:
    static X11FileDirectory* s_instance;
    static std::mutex s_mutex;
};

} // namespace Receiver
