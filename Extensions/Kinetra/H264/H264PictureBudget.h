#pragma once

#include "H264DeclaredPicture.h"

#include "Extensions/Kinetra/VideoComponents/UnitBytesBudget.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// What one connection's H.264 decoders may hold between them, whichever protocol feeds them:
// decoders, each a pipeline with its decode thread, and the bytes of the pictures they are asked to
// make (H264DeclaredPicture::bytesHeld: decoded pictures with their references and the BGRA frames
// made from them). Every size is the sender's word (a stream's declared size, each sequence
// parameter set anew), so it is charged here before a decoder is made for it or decodes it.
//
// A decoder is charged under its owner's key (a slice index, an observer's address): the costliest
// picture it was asked for, until it is released. A restart reserves the new stream's picture
// beside the owner's charge, counting the larger of the two, and only the new decoder's taking
// over replaces the charge; a refused restart leaves the old one charged as it was. A decoder keeps
// the deepest reordering any of its sets asked for (the decoder never shrinks its reorder buffer),
// so each picture is charged with the deepest its owner's decoder was asked for since it was made.
// A decoder being torn down or replaced still holds its pictures: retire moves its charge to a
// ticket that counts (and is held against every admission, though no longer as a pipeline) until
// releaseRetired, when the decoder is gone.
//
// What a decoder really allocates is held to the same budget (openAccount, H264DecoderAccount): the
// charge above reserves its bytes when the set arrives, and the pictures the decoder allocates
// count only beyond it, so that an owner (or a retired ticket) counts the larger of its charge and
// its decoder's pictures. A picture that would take the connection past the budget is refused where
// it is allocated: a set the decoder reads otherwise than H264SpsReader costs at most that picture.
//
// The units the connection's pipelines hold before they are decoded (queued in a sink, pending in a
// decoder) are held to the connection's UnitBytesBudget beside it (unitBytes), which every pipeline
// of the connection shares.
//
// Any thread; one mutex.
class H264PictureBudget {
public:
    using Owner = std::uintptr_t;
    // A retired decoder's charge; 0 is none.
    using Retired = std::uint64_t;
    // One decoder's account of the pictures it allocates; 0 is none.
    using Account = std::uint64_t;

    struct Limits {
        std::size_t maxPipelines;
        std::uint64_t maxBytes;
    };
    // The layout the default admits at its largest: four 8K displays of a stream with five
    // references and two pictures reordered. Five is the most an 8K stream may keep within the
    // highest H.264 level (a decoded picture buffer of 696,320 macroblocks holds five pictures of
    // 129,600), and what x264's slow preset writes at 8K; its default preset writes four, and
    // every preset with B pictures reorders two. Eight 4096x2304 displays of the same stream take
    // 57% of it.
    static H264DeclaredPicture admittedDisplay();
    static constexpr std::size_t kAdmittedDisplays = 4;
    static const Limits kLimits;

    explicit H264PictureBudget(Limits limits = kLimits, std::uint64_t unitBytes = UnitBytesBudget::kDefaultLimit)
        : m_limits(limits), m_unitBytes(std::make_shared<UnitBytesBudget>(unitBytes))
    {
    }
    H264PictureBudget(const H264PictureBudget&) = delete;
    H264PictureBudget& operator=(const H264PictureBudget&) = delete;

    // A picture the owner's decoder is asked for: charged when it costs more than the owner's
    // charge so far (a first charge makes the owner one of the pipelines). Throws
    // H264BudgetRefusal naming what (a text for the log), with the figures, when the owner would be
    // one pipeline too many or the picture does not fit beside the other owners'; nothing changes
    // then.
    void charge(Owner owner, const H264DeclaredPicture& picture, const std::string& what);
    // A new stream of the owner's that is about to replace its decoder: held beside its charge
    // (the larger of the two counts) until commit or cancel. Throws as charge does.
    void reserve(Owner owner, const H264DeclaredPicture& picture, const std::string& what);
    // The new decoder has replaced the old: the reservation becomes the owner's charge, or a costlier
    // picture charged since the old decoder retired.
    void commit(Owner owner);
    // The new decoder was not made: the reservation goes, the charge stays (none, none stays).
    void cancel(Owner owner);
    // The owner's decoder is being torn down or replaced: its charge moves to the ticket answered
    // (0 when it had none) until releaseRetired; a reservation stays the owner's.
    Retired retire(Owner owner);
    // The retired decoder is gone; 0 is ignored.
    void releaseRetired(Retired ticket);
    // The owner's decoder is gone.
    void release(Owner owner);

    // An account for the pictures of the decoder about to be made for the owner: the reservation's
    // decoder while the owner reserves, else the owner's decoder; it follows that decoder through
    // commit and retire. An owner without a charge holds its account's pictures to nothing.
    Account openAccount(Owner owner);
    // The account's decoder allocates picture, of bytes (its buffers and tables): held when what its
    // owner or ticket counts then fits beside the others. Throws H264BudgetRefusal naming what and
    // the picture when it does not, or when the account's decoder has no charge; nothing changes then.
    void holdPictures(Account account, const H264DeclaredPicture& picture, std::uint64_t bytes,
                      const std::string& what);
    void releasePictures(Account account, std::uint64_t bytes);
    // The account's decoder and its pictures are gone.
    void closeAccount(Account account);
    // The bytes the decoders' pictures hold where they were allocated, for the log and the tests.
    std::uint64_t allocatedBytes() const;
    // Every decoder is gone.
    void clear();

    const Limits& limits() const { return m_limits; }
    // The connection's account of its units' bytes, for every sink and decoder it makes.
    const std::shared_ptr<UnitBytesBudget>& unitBytes() const { return m_unitBytes; }
    std::size_t pipelines() const;
    std::uint64_t bytesInUse() const;
    // The pixels of the pictures charged, for the log and the tests.
    std::uint64_t pixelsInUse() const;

private:
    struct Entry {
        H264DeclaredPicture charged;
        std::uint64_t chargedBytes = 0;
        // The deepest reordering the owner's decoder was asked for since it was made.
        std::uint32_t reorderSeen = 0;
        // Whether the owner has a decoder: charged or committed, not only reserving.
        bool decoding = false;
        bool reserving = false;
        H264DeclaredPicture reserved;
        std::uint64_t reservedBytes = 0;
        // The accounts of the owner's decoder and of the reservation's.
        Account account = 0;
        Account reservedAccount = 0;
        // Whether the decoder the reservation replaces has retired: a charge since then is the new
        // decoder's, asked for before it took over.
        bool replacedRetired = false;
    };
    struct RetiredCharge {
        H264DeclaredPicture picture;
        Account account = 0;
    };

    // Under the lock: what the entry, or the ticket, counts.
    std::uint64_t counted(const Entry& entry) const;
    std::uint64_t counted(const RetiredCharge& retired) const;
    std::uint64_t allocated(Account account) const;
    // Under the lock: what the owner or ticket the account's decoder counts with counts; false
    // when the account counts with none.
    bool countedWith(Account account, std::uint64_t& counting) const;
    // Under the lock: checks that entry, counted at bytes, fits beside the others.
    void admit(const Entry* entry, std::uint64_t bytes, const H264DeclaredPicture& picture,
               const std::string& what) const;
    void recount();

    const Limits m_limits;
    const std::shared_ptr<UnitBytesBudget> m_unitBytes;
    mutable std::mutex m_mutex;
    std::map<Owner, Entry> m_entries;
    std::map<Retired, RetiredCharge> m_retired;
    Retired m_lastRetired = 0;
    // The bytes each open account's pictures hold.
    std::map<Account, std::uint64_t> m_allocated;
    Account m_lastAccount = 0;
    std::uint64_t m_allocatedBytes = 0;
    std::uint64_t m_bytesInUse = 0;
    std::uint64_t m_pixelsInUse = 0;
};
