/*
 * Keeps one ledger of what a set of decoders may hold and refuses, by exception, whatever would
 * exceed it. Owners' charges and reservations, retired tickets and allocation accounts sit in
 * three maps; recount rebuilds the byte and pixel totals from them. A restart goes through
 * reserve, openAccount, retire, commit and finally releaseRetired, or ends in cancel. Public
 * methods that touch the ledger take the mutex, which is not recursive, so the private helpers
 * expect it held and must not call back into the public ones.
 */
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
    // The sentinel means the size did not fit 64 bits, so it is worded rather than printed as if
    // it were a real figure.
    return bytes == H264DeclaredPicture::kUncountableBytes ? std::string("more bytes than 64 bits count")
                                                           : std::to_string(bytes) + " bytes";
}

} // namespace

void H264PictureBudget::admit(const Entry* entry, std::uint64_t bytes, const H264DeclaredPicture& picture,
                              const std::string& what) const
{
    // Only an owner without an entry needs a new slot. With 16 entries a seventeenth owner is
    // refused, while one of the 16 may still charge or reserve again.
    if (!entry && m_entries.size() >= m_limits.maxPipelines)
        throw H264BudgetRefusal::ofDecoders("H264PictureBudget - " + what + " would be one decode pipeline past the " +
                                                std::to_string(m_limits.maxPipelines) + " a connection may make",
                                            picture, m_limits.maxPipelines);
    // The entry passed in must be the stored one, not the caller's changed copy: the total
    // contains the stored count, and that is what has to come out of it.
    const std::uint64_t others = m_bytesInUse - (entry ? counted(*entry) : 0);
    // Compared by subtraction because bytes plus others could wrap. The min keeps the room at zero
    // when the others already exceed the limit: with a limit of 100 and others at 130 the room is
    // 0, not a huge wrapped number. A picture that exactly fills the room is admitted.
    if (bytes > m_limits.maxBytes - std::min(others, m_limits.maxBytes))
        throw H264BudgetRefusal::ofBytes(
            "H264PictureBudget - " + what + " declares a picture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " (" + std::to_string(picture.pixels) + " pixels, " +
                bytesText(bytes) + " held by its decoder), past the connection's " + std::to_string(m_limits.maxBytes) +
                "-byte budget (" + std::to_string(others) + " in use by its other pipelines)",
            picture, bytes, m_limits.maxBytes, others);
}

std::uint64_t H264PictureBudget::allocated(Account account) const
{
    // Account 0 is never a key, since openAccount counts up from 1, so an owner without an account
    // gets 0 here, as does a closed account.
    const auto found = m_allocated.find(account);
    return found == m_allocated.end() ? 0 : found->second;
}

std::uint64_t H264PictureBudget::counted(const Entry& entry) const
{
    // The charge reserves the bytes its set costs; what the decoder allocates counts only beyond it.
    const std::uint64_t decoding = std::max(entry.chargedBytes, allocated(entry.account));
    if (!entry.reserving)
        return decoding;
    // The old and the new decoder are not added up: a charge of 300 beside a reservation of 500
    // counts 500. If the new decoder has already allocated 600, the entry counts 600.
    return std::max(decoding, std::max(entry.reservedBytes, allocated(entry.reservedAccount)));
}

std::uint64_t H264PictureBudget::counted(const RetiredCharge& retired) const
{
    return std::max(retired.picture.bytesHeld(), allocated(retired.account));
}

void H264PictureBudget::recount()
{
    m_bytesInUse = 0;
    m_pixelsInUse = 0;
    const auto add = [this](std::uint64_t bytes) {
        // The sum sticks at the maximum instead of wrapping; a wrapped total would look small and
        // let further pictures in.
        m_bytesInUse = bytes > UINT64_MAX - m_bytesInUse ? UINT64_MAX : m_bytesInUse + bytes;
    };
    for (const auto& owner : m_entries) {
        add(counted(owner.second));
        // Only the charged picture adds pixels; a reservation adds none until commit turns it into
        // the charge.
        m_pixelsInUse += owner.second.charged.pixels;
    }
    for (const auto& retired : m_retired) {
        add(counted(retired.second));
        m_pixelsInUse += retired.second.picture.pixels;
    }
}

void H264PictureBudget::charge(Owner owner, const H264DeclaredPicture& asked, const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    // The decoder reorders as deeply as any set before asked, whatever this one says.
    H264DeclaredPicture picture = asked;
    // A stream that once asked for 2 reordered pictures and now declares 0 is still priced with 2,
    // so a set can cost more than its own fields say.
    if (found != m_entries.end())
        picture.reorderFrames = std::max(picture.reorderFrames, found->second.reorderSeen);
    const std::uint64_t bytes = picture.bytesHeld();
    // A cheaper picture frees nothing: the decoder may still hold the costlier one's pictures, and
    // it can be asked for it again without a new set.
    if (found != m_entries.end() && bytes <= found->second.chargedBytes) {
        // Stored even though the charge stays, because the next set is priced with this depth.
        found->second.reorderSeen = picture.reorderFrames;
        return;
    }
    // The changes go into a copy. If admit throws, the map still holds the old entry, and a new
    // owner was never inserted.
    Entry entry = found != m_entries.end() ? found->second : Entry();
    entry.charged = picture;
    entry.reorderSeen = picture.reorderFrames;
    entry.chargedBytes = bytes;
    entry.decoding = true;
    // The copy gives the count being asked for, and the stored entry gives the count to take out
    // of the total.
    admit(found != m_entries.end() ? &found->second : nullptr, counted(entry), picture, what);
    m_entries[owner] = entry;
    recount();
}

void H264PictureBudget::reserve(Owner owner, const H264DeclaredPicture& picture, const std::string& what)
{
    // Priced with the picture's own reordering, not the owner's reorderSeen, since the new decoder
    // starts afresh.
    const std::uint64_t bytes = picture.bytesHeld();
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    Entry entry = found != m_entries.end() ? found->second : Entry();
    // A second reserve overwrites the first. An owner seen here for the first time gets an entry,
    // and so a pipeline slot, with decoding still false.
    entry.reserving = true;
    entry.reserved = picture;
    entry.reservedBytes = bytes;
    // The account is tied on afterwards by openAccount, which looks at the reserving flag; opening
    // it before reserve would tie it to the old decoder.
    entry.reservedAccount = 0;
    entry.replacedRetired = false;
    admit(found != m_entries.end() ? &found->second : nullptr, counted(entry), picture, what);
    m_entries[owner] = entry;
    recount();
}

void H264PictureBudget::commit(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || !found->second.reserving)
        return;
    // For example, 100 is reserved, the old decoder retires and a unit then charges 150: the 150
    // stays. Without the retirement the 150 would be the old decoder's charge, and the reserved
    // 100 would replace it.
    Entry& entry = found->second;
    // A unit that reached the new decoder before it took over charged its set already; that stays.
    if (!(entry.replacedRetired && entry.decoding && entry.chargedBytes > entry.reservedBytes)) {
        entry.charged = entry.reserved;
        entry.chargedBytes = entry.reservedBytes;
        // A new decoder has reordered nothing yet.
        entry.reorderSeen = entry.reserved.reorderFrames;
    }
    // This overwrites the old decoder's account, so retire must have moved that account to a
    // ticket first, or its pictures would stop counting while they still exist.
    entry.account = entry.reservedAccount;
    entry.reservedAccount = 0;
    entry.reserving = false;
    entry.replacedRetired = false;
    entry.decoding = true;
    recount();
}

void H264PictureBudget::cancel(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    if (found == m_entries.end() || !found->second.reserving)
        return;
    // The reserved account stays open but now counts with nobody, so holdPictures refuses its
    // pictures until closeAccount removes it.
    found->second.reserving = false;
    found->second.reservedAccount = 0;
    found->second.replacedRetired = false;
    // An owner without a decoder before the reservation holds nothing after it.
    if (!found->second.decoding)
        m_entries.erase(found);
    recount();
}

H264PictureBudget::Retired H264PictureBudget::retire(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.find(owner);
    // Both tests are needed: an owner with no charge but with allocated pictures still needs a
    // ticket to count them.
    if (found == m_entries.end() || (found->second.chargedBytes == 0 && allocated(found->second.account) == 0))
        return 0;
    // Incremented before use, so the first ticket is 1 and 0 stays free to mean none.
    const Retired ticket = ++m_lastRetired;
    Entry& entry = found->second;
    m_retired[ticket] = RetiredCharge{entry.charged, entry.account};
    entry.charged = H264DeclaredPicture();
    entry.chargedBytes = 0;
    entry.reorderSeen = 0;
    entry.decoding = false;
    entry.account = 0;
    // Tells commit that any charge made from here on belongs to the new decoder.
    entry.replacedRetired = entry.reserving;
    // The erase frees the pipeline slot at once, while the ticket goes on counting the bytes. The
    // entry reference is dead after it.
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
    // Erasing an unknown or already released ticket does nothing.
    m_retired.erase(ticket);
    recount();
}

void H264PictureBudget::release(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The charge goes without a ticket, so this is for a decoder that no longer holds pictures.
    // Its account stays open until closeAccount.
    m_entries.erase(owner);
    recount();
}

void H264PictureBudget::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The accounts and the ticket and account counters are kept: a decoder may still give pictures
    // back, and a late call with an old number cannot hit a new one.
    m_entries.clear();
    m_retired.clear();
    recount();
}

bool H264PictureBudget::countedWith(Account account, std::uint64_t& counting) const
{
    // Entries without an account store 0, so searching for 0 would match an unrelated owner.
    if (account == 0)
        return false;
    for (const auto& owner : m_entries) {
        if (owner.second.account == account || owner.second.reservedAccount == account) {
            counting = counted(owner.second);
            return true;
        }
    }
    for (const auto& retired : m_retired) {
        if (retired.second.account == account) {
            counting = counted(retired.second);
            return true;
        }
    }
    return false;
}

H264PictureBudget::Account H264PictureBudget::openAccount(Owner owner)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Account account = ++m_lastAccount;
    // Recorded even when the owner has no entry; holdPictures then finds no charge behind the
    // account and refuses.
    m_allocated[account] = 0;
    const auto found = m_entries.find(owner);
    if (found == m_entries.end())
        return account;
    (found->second.reserving ? found->second.reservedAccount : found->second.account) = account;
    return account;
}

void H264PictureBudget::holdPictures(Account account, const H264DeclaredPicture& picture, std::uint64_t bytes,
                                     const std::string& what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_allocated.find(account);
    std::uint64_t before = 0;
    const bool charged = countedWith(account, before);
    // What everyone else counts, taken before this picture is added to the account.
    const std::uint64_t others = m_bytesInUse - std::min(before, m_bytesInUse);
    const auto refuse = [&](std::uint64_t counting) {
        return H264BudgetRefusal::ofBytes(
            "H264PictureBudget - " + what + " allocates a picture of " + std::to_string(picture.width) + "x" +
                std::to_string(picture.height) + " (" + std::to_string(bytes) + " bytes, " + bytesText(counting) +
                " held by its decoder with it), past the connection's " + std::to_string(m_limits.maxBytes) +
                "-byte budget (" + std::to_string(others) + " in use by its other pipelines)",
            picture, counting, m_limits.maxBytes, others);
    };
    // A decoder whose owner was released or cleared is on its way out: it makes no more pictures.
    if (held == m_allocated.end() || !charged)
        throw H264BudgetRefusal::ofBytes("H264PictureBudget - " + what + " allocates a picture of " +
                                             std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                                             " (" + std::to_string(bytes) + " bytes) without a charge to hold it",
                                         picture, bytes, m_limits.maxBytes, m_bytesInUse);
    const std::uint64_t was = held->second;
    // Added on trial, because countedWith reads the account to work out the new count; a refusal
    // below puts the old figure back.
    held->second = bytes > UINT64_MAX - was ? UINT64_MAX : was + bytes;
    std::uint64_t after = 0;
    countedWith(account, after);
    // A picture that stays inside the charge raises nothing and passes. With 1000 charged and 600
    // allocated, 300 more still counts 1000; another 300 makes 1200, which must fit beside the
    // others.
    if (after > before && after > m_limits.maxBytes - std::min(others, m_limits.maxBytes)) {
        held->second = was;
        throw refuse(after);
    }
    m_allocatedBytes += bytes;
    recount();
}

void H264PictureBudget::releasePictures(Account account, std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_allocated.find(account);
    if (held == m_allocated.end())
        return;
    // Capped at what the account holds, so giving back too much leaves it at 0 instead of
    // wrapping.
    const std::uint64_t given = std::min(bytes, held->second);
    held->second -= given;
    m_allocatedBytes -= std::min(given, m_allocatedBytes);
    recount();
}

void H264PictureBudget::closeAccount(Account account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_allocated.find(account);
    if (held == m_allocated.end())
        return;
    // Pictures not yet given back leave the total together with the account.
    m_allocatedBytes -= std::min(held->second, m_allocatedBytes);
    m_allocated.erase(held);
    // Only the link is cut: an owner or ticket keeps its charge until it is released.
    for (auto& owner : m_entries) {
        if (owner.second.account == account)
            owner.second.account = 0;
        if (owner.second.reservedAccount == account)
            owner.second.reservedAccount = 0;
    }
    for (auto& retired : m_retired) {
        if (retired.second.account == account)
            retired.second.account = 0;
    }
    recount();
}

std::uint64_t H264PictureBudget::allocatedBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also includes the pictures of accounts whose owner was released, which bytesInUse no longer
    // counts.
    return m_allocatedBytes;
}

std::size_t H264PictureBudget::pipelines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts owners that are only reserving, but not retired tickets.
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
