/*
 * Keeps shared NAL units in the order they were added; the header's type queries all rest on
 * getNal's linear scan.
 */
#include "H264Frame.h"

H264Frame::H264Frame(std::uint64_t id) : m_id(id) {}

void H264Frame::addNalUnit(std::shared_ptr<H264NalUnit> unit)
{
    m_units.push_back(std::move(unit));
}

std::shared_ptr<H264NalUnit> H264Frame::getNal(H264NalTypes type) const
{
    for (const auto& unit : m_units) {
        if (unit->type() == type)
            return unit;
    }
    return nullptr;
}
