#pragma once

#include "receiver/clipboard/AsyncOperationThread.h"
#include "receiver/clipboard/IClipboard.h"
#include "receiver/clipboard/ManagerOperations.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// An endpoint for tests and benchmarks in the place of the local clipboard: it speaks to the hub
// on an operation thread of its own, as a real endpoint does (announce, ask), renders the bytes it
// was given when asked, and records what the hub tells it: announcements, render requests, the
// chunks handed to it and each content once its last chunk came.
namespace OrvClipboard {
namespace Testing {

class RecordingClipboard : public IClipboard, public std::enable_shared_from_this<RecordingClipboard> {
public:
    explicit RecordingClipboard(std::string id, bool enabled = true)
        : m_id(std::move(id)), m_enabled(enabled), m_thread(std::make_shared<AsyncOperationThread>(*this))
    {
    }
    ~RecordingClipboard() override { m_thread->stop(); }

    void announce(const std::vector<std::string>& types)
    {
        auto op = std::make_shared<MgrUpdate>(shared_from_this());
        op->setTypes(types);
        m_thread->schedule(op);
    }
    void ask(const std::string& type)
    {
        auto op = std::make_shared<MgrRender>(shared_from_this());
        op->setType(type);
        m_thread->schedule(op);
    }
    void hand(ClipboardData data)
    {
        auto op = std::make_shared<MgrSetData>(shared_from_this());
        op->setBuffer(std::move(data));
        m_thread->schedule(op);
    }
    // What render hands over: the whole content as one ClipboardData.
    void setContent(std::vector<unsigned char> bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_content = std::move(bytes);
    }

    // Off: render requests are only recorded; the test hands the data itself.
    void setAutoRender(bool on) { m_autoRender = on; }
    // Off: chunks are recorded without their bytes (contents still are), for large transfers.
    void setKeepChunks(bool keep) { m_keepChunks = keep; }
    // Off: announcements are counted without their names, for large ones.
    void setKeepUpdates(bool keep) { m_keepUpdates = keep; }

    void update(const std::vector<std::string>& types) override
    {
        record([&] { m_updates.push_back(m_keepUpdates ? types : std::vector<std::string>()); });
    }
    void setData(const ClipboardData& data) override
    {
        record([&] {
            if (m_keepChunks) {
                m_chunks.push_back(data);
            } else {
                m_chunks.push_back(ClipboardData{data.size, ClipboardByteSeq(), data.sizeRemaining});
            }
            if (m_open.empty() && data.sizeRemaining > 0) {
                // Room for the whole at the first chunk, as a joining endpoint makes it.
                m_open.reserve(static_cast<std::size_t>(data.size) + static_cast<std::size_t>(data.sizeRemaining));
            }
            m_open.insert(m_open.end(), data.data.begin(), data.data.end());
            if (data.sizeRemaining == 0) {
                m_contents.push_back(std::move(m_open));
                m_open.clear();
            }
        });
    }
    void render(const std::string& type) override
    {
        ClipboardData data{0, ClipboardByteSeq(), 0};
        record([&] {
            m_renders.push_back(type);
            if (m_autoRender) {
                data.data = m_content;
            }
        });
        if (m_autoRender) {
            data.size = static_cast<Ice::Int>(data.data.size());
            hand(std::move(data));
        }
    }
    void setFilter(const std::string& filter) override
    {
        record([&] { m_filters.push_back(filter); });
    }
    const std::string& getId() override { return m_id; }
    void stop() override { m_thread->stop(); }
    void lock() override {}
    void unlock() override {}
    bool isClipboardEnabled() const override { return m_enabled; }
    void setClipboardEnabled(bool enabled) override { m_enabled = enabled; }
    std::string getProxyString() const override { return std::string(); }
    void setProxyString(const std::string&) override {}

    template <typename T> T read(const T& member) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return member;
    }
    std::vector<std::vector<std::string>> updates() const { return read(m_updates); }
    std::vector<ClipboardData> chunks() const { return read(m_chunks); }
    std::vector<std::vector<unsigned char>> contents() const { return read(m_contents); }
    std::vector<std::string> renders() const { return read(m_renders); }
    std::vector<std::string> filters() const { return read(m_filters); }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_updates.clear();
        m_chunks.clear();
        m_open.clear();
        m_contents.clear();
        m_renders.clear();
        m_filters.clear();
    }

    // Waits until the recorded count of one kind reaches count.
    template <typename Count> bool waitFor(Count count, std::size_t wanted, int limitMs = 20000) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_recorded.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return count(*this) >= wanted; });
    }
    bool waitForContents(std::size_t wanted, int limitMs = 20000) const
    {
        return waitFor([](const RecordingClipboard& c) { return c.m_contents.size(); }, wanted, limitMs);
    }
    bool waitForChunks(std::size_t wanted, int limitMs = 20000) const
    {
        return waitFor([](const RecordingClipboard& c) { return c.m_chunks.size(); }, wanted, limitMs);
    }
    bool waitForUpdates(std::size_t wanted, int limitMs = 20000) const
    {
        return waitFor([](const RecordingClipboard& c) { return c.m_updates.size(); }, wanted, limitMs);
    }
    bool waitForRenders(std::size_t wanted, int limitMs = 20000) const
    {
        return waitFor([](const RecordingClipboard& c) { return c.m_renders.size(); }, wanted, limitMs);
    }

private:
    template <typename Change> void record(Change change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change();
        }
        m_recorded.notify_all();
    }

    const std::string m_id;
    std::atomic<bool> m_enabled;
    std::atomic<bool> m_keepChunks{true};
    std::atomic<bool> m_keepUpdates{true};
    std::atomic<bool> m_autoRender{true};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_recorded;
    std::vector<std::vector<std::string>> m_updates;
    std::vector<ClipboardData> m_chunks;
    // The bytes of the content being handed over.
    std::vector<unsigned char> m_open;
    std::vector<std::vector<unsigned char>> m_contents;
    std::vector<std::string> m_renders;
    std::vector<std::string> m_filters;
    std::vector<unsigned char> m_content;
    std::shared_ptr<AsyncOperationThread> m_thread;
};

} // namespace Testing
} // namespace OrvClipboard
