/*
 * Holds one fixed rectangle from the origin and gives the largest int as resolution.
 */
#include "NullChangeTracker.h"

#include <limits>

NullChangeTracker::NullChangeTracker(int width, int height) : m_areas{Rectangle{0, 0, width, height}} {}

ChangeResolution NullChangeTracker::resolution() const
{
    return static_cast<ChangeResolution>(std::numeric_limits<int>::max());
}
