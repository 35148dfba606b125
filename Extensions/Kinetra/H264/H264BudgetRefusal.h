#pragma once

#include "H264DeclaredPicture.h"

#include "utilities/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// H264PictureBudget's refusal of a decoder: the text for the log, and the figures it was refused
// on, so that whoever holds the budget can tell the person what stays dark and why.
class H264BudgetRefusal : public Utilities::Exception {
public:
    // Refused for its bytes: the picture asked for, what its decoder would hold, the budget and
    // what the other decoders hold.
    static H264BudgetRefusal ofBytes(std::string message, const H264DeclaredPicture& picture, std::uint64_t bytes,
                                     std::uint64_t budgetBytes, std::uint64_t bytesInUse)
    {
        H264BudgetRefusal refusal(std::move(message), picture);
        refusal.m_bytes = bytes;
        refusal.m_budgetBytes = budgetBytes;
        refusal.m_bytesInUse = bytesInUse;
        return refusal;
    }
    // Refused as one decoder past the most a connection may make.
    static H264BudgetRefusal ofDecoders(std::string message, const H264DeclaredPicture& picture,
                                        std::size_t decoderLimit)
    {
        H264BudgetRefusal refusal(std::move(message), picture);
        refusal.m_decoderLimit = decoderLimit;
        return refusal;
    }

    const H264DeclaredPicture& picture() const { return m_picture; }
    // 0 for a refusal by the number of decoders.
    std::uint64_t bytes() const { return m_bytes; }
    std::uint64_t budgetBytes() const { return m_budgetBytes; }
    std::uint64_t bytesInUse() const { return m_bytesInUse; }
    // 0 for a refusal by bytes.
    std::size_t decoderLimit() const { return m_decoderLimit; }

private:
    H264BudgetRefusal(std::string message, const H264DeclaredPicture& picture)
        : Utilities::Exception(std::move(message)), m_picture(picture)
    {
    }

    H264DeclaredPicture m_picture;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_budgetBytes = 0;
    std::uint64_t m_bytesInUse = 0;
    std::size_t m_decoderLimit = 0;
};
