#include "core/LegacyProtocol/Session/testing/ClipboardPeer.h"

#include <IceUtil/UUID.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace SenderSimulator {

using OrvClipboard::ClipboardData;

ClipboardPeer::ClipboardPeer(Ice::Int interfaceVersion) : m_interfaceVersion(interfaceVersion) {}

void ClipboardPeer::setClipboardTypes(const OrvClipboard::ClipboardTypeSeq& types, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_announcements.push_back(types);
    }
    m_changed.notify_all();
    hit(c);
}

void ClipboardPeer::selectClipboardType(const OrvClipboard::ClipboardTypeInfo& type, const Ice::Current& c)
{
    bool push = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_selections.push_back(type.typeName);
        push = type.typeName == m_contentFormat && m_interfaceVersion != 0;
    }
    m_changed.notify_all();
    hit(c);
    if (push) {
        // Cut as it goes out, so the peer holds one chunk beside its content.
        const auto back = OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(receiver()->ice_oneway());
        std::lock_guard<std::mutex> lock(m_pushMutex);
        forEachContentChunk([&back](const ClipboardData& chunk) { back->setClipboardData(chunk); });
    }
}

void ClipboardPeer::getClipboardData_async(
    const OrvClipboard::AMD_ClipboardDeviceSessionIceIntf_getClipboardDataPtr& callback, const Ice::Current& c)
{
    ClipboardData answer{0, OrvClipboard::ClipboardByteSeq(), 0};
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_offered.empty()) {
            answer = std::move(m_offered.front());
            m_offered.pop_front();
        }
    }
    hit(c);
    callback->ice_response(answer);
}

void ClipboardPeer::setClipboardFormatFilterString(const std::string& filter, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_filters.push_back(filter);
    }
    hit(c);
}

void ClipboardPeer::setClipboardChunkSize(Ice::Int, const Ice::Current& c)
{
    hit(c);
}

void ClipboardPeer::getInterfaceVersion(Ice::Int& version, const Ice::Current& c)
{
    version = m_interfaceVersion;
    hit(c);
}

void ClipboardPeer::setClipboardData(const ClipboardData& data, const Ice::Current& c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_chunks.push_back(ClipboardChunkHeader{data.size, data.sizeRemaining, data.data.size()});
        // The simulator dispatches on a pool, so one-way chunks may arrive out of order: they are
        // placed by their count of what follows them.
        m_joining[data.sizeRemaining] = m_keepContents ? data.data : std::vector<unsigned char>();
        m_joiningSizes[data.sizeRemaining] = data.data.size();
        m_joinedBytes += data.data.size();
        // The first chunk announces the whole; the content is complete once it and every byte
        // it announced are here.
        m_joinTotal = std::max(m_joinTotal, static_cast<long long>(data.size) + data.sizeRemaining);
        const auto& first = *m_joiningSizes.begin();
        const bool haveFirst =
            static_cast<long long>(first.first) + static_cast<long long>(first.second) == m_joinTotal;
        if (haveFirst && static_cast<long long>(m_joinedBytes) >= m_joinTotal) {
            std::vector<unsigned char> whole;
            whole.reserve(m_keepContents ? m_joinedBytes : 0);
            for (const auto& part : m_joining) {
                whole.insert(whole.end(), part.second.begin(), part.second.end());
            }
            m_contents.push_back(std::move(whole));
            m_contentSizes.push_back(m_joinedBytes);
            m_joining.clear();
            m_joiningSizes.clear();
            m_joinedBytes = 0;
            m_joinTotal = 0;
        }
    }
    m_changed.notify_all();
    hit(c);
}

void ClipboardPeer::forEachContentChunk(const std::function<void(const ClipboardData&)>& send) const
{
    std::shared_ptr<const std::vector<unsigned char>> shared;
    std::size_t chunkBytes = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        shared = m_sharedContent;
        chunkBytes = m_contentChunkBytes;
    }
    const std::vector<unsigned char>& content = *shared;
    const std::size_t total = content.size();
    std::size_t offset = 0;
    ClipboardData chunk;
    do {
        const std::size_t n = std::min(chunkBytes, total - offset);
        chunk.size = static_cast<Ice::Int>(n);
        chunk.data.assign(content.begin() + static_cast<std::ptrdiff_t>(offset),
                          content.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        chunk.sizeRemaining = static_cast<Ice::Int>(total - offset);
        send(chunk);
    } while (offset < total);
}

std::vector<ClipboardData> ClipboardPeer::contentChunks() const
{
    std::vector<ClipboardData> chunks;
    const std::size_t total = m_content.size();
    std::size_t offset = 0;
    do {
        const std::size_t n = std::min(m_contentChunkBytes, total - offset);
        ClipboardData chunk;
        chunk.size = static_cast<Ice::Int>(n);
        chunk.data.assign(m_content.begin() + static_cast<std::ptrdiff_t>(offset),
                          m_content.begin() + static_cast<std::ptrdiff_t>(offset + n));
        offset += n;
        chunk.sizeRemaining = static_cast<Ice::Int>(total - offset);
        chunks.push_back(std::move(chunk));
    } while (offset < total);
    return chunks;
}

void ClipboardPeer::setContent(const std::string& format, std::vector<unsigned char> bytes, std::size_t chunkBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_contentFormat = format;
    m_content = std::move(bytes);
    m_sharedContent = std::make_shared<const std::vector<unsigned char>>(m_content);
    m_contentChunkBytes = chunkBytes;
    if (m_interfaceVersion == 0) {
        // A fetching receiver may ask before its selection has been dispatched here.
        const std::vector<ClipboardData> chunks = contentChunks();
        m_offered.assign(chunks.begin(), chunks.end());
    }
}

void ClipboardPeer::setKeepContents(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepContents = keep;
}

void ClipboardPeer::offer(std::vector<ClipboardData> chunks)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offered.assign(std::make_move_iterator(chunks.begin()), std::make_move_iterator(chunks.end()));
}

std::vector<std::vector<std::string>> ClipboardPeer::announcements() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_announcements;
}

std::vector<std::string> ClipboardPeer::selections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selections;
}

std::vector<ClipboardChunkHeader> ClipboardPeer::chunks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_chunks;
}

std::vector<std::vector<unsigned char>> ClipboardPeer::contents() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contents;
}

std::vector<std::size_t> ClipboardPeer::contentSizes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_contentSizes;
}

std::vector<std::string> ClipboardPeer::filters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_filters;
}

bool ClipboardPeer::waitForAnnouncements(std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                              [&] { return m_announcements.size() >= count; });
}

bool ClipboardPeer::waitForContents(std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_contents.size() >= count; });
}

bool ClipboardPeer::waitForChunks(std::size_t count, int limitMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return m_chunks.size() >= count; });
}

void ClipboardPeer::clearRecord()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_announcements.clear();
    m_selections.clear();
    m_chunks.clear();
    m_contents.clear();
    m_joining.clear();
    m_joiningSizes.clear();
    m_joinedBytes = 0;
    m_joinTotal = 0;
    m_contentSizes.clear();
    m_filters.clear();
}

OrvClipboard::ClipboardDeviceSessionIceIntfPrx ClipboardPeer::receiver() const
{
    const std::vector<Pairing> all = pairings();
    if (all.empty() || !all.back().back) {
        throw std::runtime_error("the clipboard peer is not paired");
    }
    return OrvClipboard::ClipboardDeviceSessionIceIntfPrx::uncheckedCast(all.back().back);
}

void ClipboardPeer::announce(const std::vector<std::string>& types) const
{
    receiver()->setClipboardTypes(types);
}

void ClipboardPeer::select(const std::string& type) const
{
    receiver()->selectClipboardType(OrvClipboard::ClipboardTypeInfo{type, 0});
}

void ClipboardPeer::push(const ClipboardData& chunk) const
{
    receiver()->setClipboardData(chunk);
}

ClipboardData ClipboardPeer::fetch() const
{
    ClipboardData data;
    receiver()->getClipboardData(data);
    return data;
}

Ice::ObjectPrx Simulator::addClipboardPeer(Ice::Int interfaceVersion, ClipboardPeer** made)
{
    ClipboardPeer* peer = new ClipboardPeer(interfaceVersion);
    if (made != nullptr) {
        *made = peer;
    }
    return addDevice(peer, peer);
}

Ice::ObjectPrx Simulator::addFactoryClipboardPeer()
{
    Ice::Int version = 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        version = m_clipboardInterfaceVersion;
    }
    return addClipboardPeer(version);
}

void Simulator::setClipboardInterfaceVersion(Ice::Int interfaceVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clipboardInterfaceVersion = interfaceVersion;
}

} // namespace SenderSimulator
