#pragma once

#include "core/LegacyProtocol/Session/testing/SessionPeer.h"

#include <ClipboardSessionIceIntf.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The sender's clipboard device as the simulator serves it. It answers getInterfaceVersion with
// the version it was made with (1 pushes data, 0 has its data fetched and fetches the
// receiver's), records what the receiver announces, selects and pushes (chunk headers, and each
// content joined once its last chunk came), and serves the receiver's fetches from the chunks a
// test offers. A test plays the sender's side with announce, select, push and fetch, which call
// the receiver's servant back over the pairing's connection. When the receiver selects a format
// of a pushing peer, the peer pushes the content set with setContent, cut in chunks; a fetched
// peer offers that content's chunks from the moment it is set.
namespace SenderSimulator {

struct ClipboardChunkHeader {
    Ice::Int size = 0;
    Ice::Int sizeRemaining = 0;
    std::size_t bytes = 0;
};

class ClipboardPeer : public SessionPeer<OrvClipboard::ClipboardDeviceSessionIceIntf> {
public:
    explicit ClipboardPeer(Ice::Int interfaceVersion);

    // What the receiver sent.
    std::vector<std::vector<std::string>> announcements() const;
    std::vector<std::string> selections() const;
    // In arrival order, which for one-way chunks need not be the order they were sent in.
    std::vector<ClipboardChunkHeader> chunks() const;
    std::vector<std::vector<unsigned char>> contents() const;
    std::vector<std::size_t> contentSizes() const;
    std::vector<std::string> filters() const;
    bool waitForAnnouncements(std::size_t count, int limitMs = 20000) const;
    bool waitForContents(std::size_t count, int limitMs = 20000) const;
    bool waitForChunks(std::size_t count, int limitMs = 20000) const;
    void clearRecord();

    // The sender's content, pushed (or offered for a fetch) when the receiver selects a format.
    void setContent(const std::string& format, std::vector<unsigned char> bytes, std::size_t chunkBytes = 0x40000);
    // Off: a received content is recorded by its byte count only (its entry in contents is
    // empty), for transfers too large to keep.
    void setKeepContents(bool keep);
    // Chunks served to the receiver's next fetches, exactly as given.
    void offer(std::vector<OrvClipboard::ClipboardData> chunks);

    // The sender's side, towards the receiver (two-way, over the pairing's connection).
    OrvClipboard::ClipboardDeviceSessionIceIntfPrx receiver() const;
    void announce(const std::vector<std::string>& types) const;
    void select(const std::string& type) const;
    void push(const OrvClipboard::ClipboardData& chunk) const;
    OrvClipboard::ClipboardData fetch() const;

    void setClipboardTypes(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c) override;
    void selectClipboardType(const OrvClipboard::ClipboardTypeInfo& type, const Ice::Current& c) override;
    void getClipboardData_async(const OrvClipboard::AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback,
                                const Ice::Current& c) override;
    void setClipboardFormatFilterString(const std::string& filter, const Ice::Current& c) override;
    void setClipboardChunkSize(Ice::Int size, const Ice::Current& c) override;
    void getInterfaceVersion(Ice::Int& version, const Ice::Current& c) override;
    void setClipboardData(const OrvClipboard::ClipboardData& data, const Ice::Current& c) override;

private:
    std::vector<OrvClipboard::ClipboardData> contentChunks() const;
    // Each chunk of the content in turn, cut as it is sent.
    void forEachContentChunk(const std::function<void(const OrvClipboard::ClipboardData&)>& send) const;

    const Ice::Int m_interfaceVersion;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::vector<std::string>> m_announcements;
    std::vector<std::string> m_selections;
    std::vector<ClipboardChunkHeader> m_chunks;
    // The chunks of the content being received, by sizeRemaining, largest first.
    std::map<Ice::Int, std::vector<unsigned char>, std::greater<Ice::Int>> m_joining;
    std::map<Ice::Int, std::size_t, std::greater<Ice::Int>> m_joiningSizes;
    std::size_t m_joinedBytes = 0;
    std::vector<std::size_t> m_contentSizes;
    long long m_joinTotal = 0;
    std::vector<std::vector<unsigned char>> m_contents;
    std::vector<std::string> m_filters;
    std::string m_contentFormat;
    std::vector<unsigned char> m_content;
    // The same content, shared with a push under way.
    std::shared_ptr<const std::vector<unsigned char>> m_sharedContent =
        std::make_shared<const std::vector<unsigned char>>();
    std::size_t m_contentChunkBytes = 0x40000;
    bool m_keepContents = true;
    // One push at a time, as a sender sends one content after the other.
    std::mutex m_pushMutex;
    std::deque<OrvClipboard::ClipboardData> m_offered;
};

} // namespace SenderSimulator
