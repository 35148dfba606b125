#pragma once

#include "H264NalUnit.h"

#include <cstdint>
#include <memory>
#include <vector>

// A run of consecutive NAL units with the same frame_num (parameter sets and SEI carry 0).
class H264Frame {
public:
    explicit H264Frame(std::uint64_t id);

    std::uint64_t id() const { return m_id; }
    void addNalUnit(std::shared_ptr<H264NalUnit> unit);
    const std::vector<std::shared_ptr<H264NalUnit>>& nalUnits() const { return m_units; }

    bool isIdrFrame() const { return hasNal(H264NalTypes::IdrSlice); }
    bool hasSPSData() const { return hasNal(H264NalTypes::Sps); }
    bool hasNal(H264NalTypes type) const { return getNal(type) != nullptr; }
    // The first unit of the type, or an empty pointer.
    std::shared_ptr<H264NalUnit> getSPSNal() const { return getNal(H264NalTypes::Sps); }
    std::shared_ptr<H264NalUnit> getNal(H264NalTypes type) const;

private:
    std::uint64_t m_id;
    std::vector<std::shared_ptr<H264NalUnit>> m_units;
};
