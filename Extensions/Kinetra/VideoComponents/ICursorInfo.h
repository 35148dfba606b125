#pragma once

// The cursor state one capturer sees. The capture side only passes it on, from the sources to the
// cursor component (ICursor::update); what it holds is the capturer's and the cursor's business.
class ICursorInfo {
public:
    virtual ~ICursorInfo() = default;
};
