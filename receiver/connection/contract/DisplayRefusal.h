#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// A display whose decoder the connection's own budget for decoded pictures refused: the display
// stays dark while the displays admitted beside it keep showing. What the person is told, with the
// figures the refusal was made on. A value; the extension fills it where it refuses.
struct DisplayRefusal {
    // The display as the log names it ("slice 4", a pipeline's source).
    std::string display;
    // The picture its parameter sets declare and the pictures its decoder would keep.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t referenceFrames = 0;
    std::uint32_t reorderFrames = 0;
    // Refused for its bytes: what its decoder would hold, the connection's budget and what the
    // connection's other decoders hold. All 0 when refused for the number of decoders instead.
    std::uint64_t bytes = 0;
    std::uint64_t budgetBytes = 0;
    std::uint64_t bytesInUse = 0;
    // Refused for the number of decoders: the most a connection may make; 0 when refused for bytes.
    std::size_t decoderLimit = 0;
};

// The refusal a budget's refusal stands for (the extension's H264BudgetRefusal: its picture and
// figures), for display: what each of the extension's protocols that refuses a decoder tells.
template <typename BudgetRefusal> DisplayRefusal displayRefusalOf(const BudgetRefusal& refusal, std::string display)
{
    DisplayRefusal shown;
    shown.display = std::move(display);
    shown.width = refusal.picture().width;
    shown.height = refusal.picture().height;
    shown.referenceFrames = refusal.picture().referenceFrames;
    shown.reorderFrames = refusal.picture().reorderFrames;
    shown.bytes = refusal.bytes();
    shown.budgetBytes = refusal.budgetBytes();
    shown.bytesInUse = refusal.bytesInUse();
    shown.decoderLimit = refusal.decoderLimit();
    return shown;
}
