#pragma once

#include "IChangeTracker.h"

// mergeChanges and copyChanges for trackers that take areas one by one.

// Every dirty area of `from` added to `into`; nothing for an empty `from` or for `into` itself.
inline void addDirtyAreasOf(IChangeTracker& into, const IChangeTrackerPtr& from)
{
    if (!from || from.get() == &into)
        return;
    for (const IChangeTracker::Rectangle& area : from->getDirtyAreas())
        into.addDirty(area.left, area.top, area.right - area.left, area.bottom - area.top);
}

// Clears `into`, then takes `from`'s areas; copying from itself keeps what it has, since clearing
// first would wipe the very changes to be copied.
inline void copyDirtyAreasOf(IChangeTracker& into, const IChangeTrackerPtr& from)
{
    if (from.get() == &into)
        return;
    into.clear();
    addDirtyAreasOf(into, from);
}
