#pragma once

#include "H264BudgetRefusal.h"
#include "H264PictureBudget.h"

#include "Extensions/Kinetra/VideoComponents/IDecodedPictureAccount.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One decoder's pictures held to its connection's H264PictureBudget where the decoder allocates
// them (H264PictureBudget::openAccount): made by the decoder's owner just before the decoder, for the
// owner's reservation or charge, and handed to it through DecoderConfig::pictures. A refused picture
// is logged (a WARN for the first, then one DEBUG line each with the count) and the first is passed
// to refused, the owner's road to the person, on the thread that allocated it.
//
// Any thread; the budget's lock. The decoder and its buffers share it; the budget is shared too.
class H264DecoderAccount : public IDecodedPictureAccount {
public:
    using Refused = std::function<void(const H264BudgetRefusal&)>;

    // what names the decoder in the log and the refusal ("the decoder of slice 2").
    H264DecoderAccount(std::shared_ptr<H264PictureBudget> budget, H264PictureBudget::Owner owner, std::string what,
                       Refused refused = Refused());
    ~H264DecoderAccount() override;
    H264DecoderAccount(const H264DecoderAccount&) = delete;
    H264DecoderAccount& operator=(const H264DecoderAccount&) = delete;

    bool hold(const Picture& picture) override;
    void release(std::uint64_t bytes) override;

    // Pictures refused so far.
    std::uint64_t refusals() const { return m_refusals.load(); }

private:
    const std::shared_ptr<H264PictureBudget> m_budget;
    const H264PictureBudget::Account m_account;
    const std::string m_what;
    const Refused m_refused;
    std::atomic<std::uint64_t> m_refusals{0};
};
