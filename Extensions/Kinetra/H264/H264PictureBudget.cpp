#include "H264PictureBudget.h"

#include "H264BudgetRefusal.h"

#include <algorithm>
#include <string>

H264DeclaredPicture H264PictureBudget::admittedDisplay()
{
    H264DeclaredPicture display = H264DeclaredPicture::ofSize(7680, 4320);
    display.referenceFrames = 5;
    display.reorderFrames = 2;
    return display;
}

// 16 pipelines: each is a decode thread. The bytes: four of the displays above, 1,078,272,000
// bytes each, 4,313,088,000 bytes (4.02 GiB) in all.
const H264PictureBudget::Limits H264PictureBudget::kLimits{16, kAdmittedDisplays* admittedDisplay().bytesHeld()};

namespace {

std::string bytesText(std::uint64_t bytes)
{
    return bytes == H264DeclaredPicture::kUncountableBytes ? std::string("more bytes than 64 bits count")
                                                           : std::to_string(bytes) + " bytes";
}

} // namespace

void H264PictureBudget::admit(const Entry* entry, std::uint64_t bytes, const H264DeclaredPicture& picture,
                              const std::string& what) const
{
    if (!entry && m_entries.size() >= m_limits.maxPipelines)
        throw H264BudgetRefusal::ofDecoders("H264PictureBudget - " + what + " would be one decode pipeline past the " +
                                                std::to_string(m_limits.maxPipelines) + " a connection may make",
                                            picture, m_limits.maxPipelines);
    const std::uint64_t others = m_bytesInUse - (entry ? entry->counted() : 0);
    if (bytes > m_limits.maxBytes - std::min(others, m_limits.maxBytes))
        throw H264BudgetRefusal::ofBytes(
            "H264PictureBudget - " + what + " declares a picture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " (" + std::to_string(picture.pixels) + " pixels, " +
                bytesText(bytes) + " held by its decoder), past the connection's " + std::to_string(m_limits.maxBytes) +
                "-byte budget (" + std::to_string(others) + " in use by its other pipelines)",
            picture, bytes, m_limits.maxBytes, others);
}

void H264PictureBudget::recount()
{
    m_bytesInUse = 0;
    m_pixelsInUse = 0;
    for (const auto& owner : m_entries) {
        m_bytesInUse += owner.second.counted();
        m_pixelsInUse += owner.second.charged.pixels;
    }
    for (const auto& retired : m_retired) {
        m_bytesInUse += retired.second.bytesHeld();
        m_pixelsInUse += retired.second.pixels;
    }
}

void H264PictureBudget::charge(Owner owner, const H264DeclaredPicture& asked, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    // The decoder reorders as deeply as any set before asked, whatever this one says.
    H264DeclaredPicture picture = asked;
    if (found != m_entries.end())
        picture.reorderFrames = std::max(picture.reorderFrames, found->second.reorderSeen);
    const std::uint64_t bytes = picture.bytesHeld();
    // A cheaper picture frees nothing: the decoder may still hold the costlier one's pictures, and
    // it can be asked for it again without a new set.
    if (found != m_entries.end() && bytes <= found->second.chargedBytes) {
        found->second.reorderSeen = picture.reorderFrames;
        return;
    }
    Entry entry = found != m_entries.end() ? found->second : Entry();
    entry.charged = picture;
    entry.reorderSeen = picture.reorderFrames;
    entry.chargedBytes = bytes;
    entry.decoding = true;
    admit(found != m_entries.end() ? &found->second : nullptr, entry.counted(), picture, what);
    m_entries[owner] = entry;
    recount();
}

void H264PictureBudget::reserve(Owner owner, const H264DeclaredPicture& picture, const std::string& what)
{
    const std::uint64_t bytes = picture.bytesHeld();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    Entry entry = found != m_entries.end() ? found->second : Entry();
    entry.reserving = true;
    entry.reserved = picture;
    entry.reservedBytes = bytes;
    admit(found != m_entries.end() ? &found->second : nullptr, entry.counted(), picture, what);
    m_entries[owner] = entry;
    recount();
}

void H264PictureBudget::commit(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || !found->second.reserving)
        return;
    Entry& entry = found->second;
    entry.charged = entry.reserved;
    entry.chargedBytes = entry.reservedBytes;
    // A new decoder has reordered nothing yet.
    entry.reorderSeen = entry.reserved.reorderFrames;
    entry.reserving = false;
    entry.decoding = true;
    recount();
}

void H264PictureBudget::cancel(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || !found->second.reserving)
        return;
    found->second.reserving = false;
    // An owner without a decoder before the reservation holds nothing after it.
    if (!found->second.decoding)
        m_entries.erase(found);
    recount();
}

H264PictureBudget::Retired H264PictureBudget::retire(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || found->second.chargedBytes == 0)
        return 0;
    const Retired ticket = ++m_lastRetired;
    m_retired[ticket] = found->second.charged;
    Entry& entry = found->second;
    entry.charged = H264DeclaredPicture();
    entry.chargedBytes = 0;
    entry.reorderSeen = 0;
    entry.decoding = false;
    if (!entry.reserving)
        m_entries.erase(found);
    recount();
    return ticket;
}

void H264PictureBudget::releaseRetired(Retired ticket)
{
    if (ticket == 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_retired.erase(ticket);
    recount();
}

void H264PictureBudget::release(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(owner);
    recount();
}

void H264PictureBudget::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_retired.clear();
    recount();
}

std::size_t H264PictureBudget::pipelines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

std::uint64_t H264PictureBudget::bytesInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytesInUse;
}

std::uint64_t H264PictureBudget::pixelsInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pixelsInUse;
}
