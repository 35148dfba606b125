/*
 * Ties one account at the shared budget to this object's lifetime: the constructor opens it and
 * the destructor closes it. In between, hold charges a picture and turns the budget's refusal
 * exception into a false return, and release gives bytes back to the same account.
 */
#include "H264DecoderAccount.h"

#include "utilities/Log/LogStream.h"

#include <utility>

// The account is opened through m_budget, which the header declares before m_account; the
// parameter has been moved from by then.
H264DecoderAccount::H264DecoderAccount(std::shared_ptr<H264PictureBudget> budget, H264PictureBudget::Owner owner,
                                       std::string what, Refused refused)
    : m_budget(std::move(budget)), m_account(m_budget->openAccount(owner)), m_what(std::move(what)),
      m_refused(std::move(refused))
{
}

H264DecoderAccount::~H264DecoderAccount()
{
    m_budget->closeAccount(m_account);
}

bool H264DecoderAccount::hold(const Picture& allocated)
{
    H264DeclaredPicture picture = H264DeclaredPicture::ofSize(allocated.width, allocated.height);
    // ofSize assumes one reference and no reordering, so the allocation's own figures replace both
    // before the charge.
    picture.referenceFrames = allocated.referenceFrames;
    picture.reorderFrames = allocated.reorderFrames;
    try {
        m_budget->holdPictures(m_account, picture, allocated.bytes, m_what);
        return true;
    } catch (const H264BudgetRefusal& refusal) {
        // The first says why, in the log and to the person; a sender that keeps at it fills neither.
        const std::uint64_t refused = ++m_refusals;
        // The atomic increment gives each refusal its own number, so just one thread sees 1 even
        // when several are refused at once.
        if (refused == 1) {
            LOG_WARN("picture refused: " << refusal.what() << "; it is not decoded");
            if (m_refused)
                m_refused(refusal);
        } else {
            LOG_DEBUG("picture refused (" << refused << " so far): " << refusal.what());
        }
        return false;
    }
}

void H264DecoderAccount::release(std::uint64_t bytes)
{
    m_budget->releasePictures(m_account, bytes);
}
