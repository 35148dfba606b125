#pragma once

#include "receiver/clipboard/IClipboard.h"

// An endpoint with no clipboard behind it: never enabled, every operation does nothing. No
// thread of its own.
namespace OrvClipboard {

class NullCpb : public IClipboard {
public:
    void update(const std::vector<std::string>&) override {}
    void setData(const ClipboardData&) override {}
    void render(const std::string&) override {}
    void setFilter(const std::string&) override {}
    const std::string& getId() override { return m_id; }
    void stop() override {}
    void lock() override {}
    void unlock() override {}
    bool isClipboardEnabled() const override { return false; }
    void setClipboardEnabled(bool) override {}
    std::string getProxyString() const override { return std::string(); }
    void setProxyString(const std::string&) override {}

private:
    const std::string m_id = "Null Clipboard";
};

} // namespace OrvClipboard
