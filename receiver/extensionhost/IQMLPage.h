#pragma once

// A page drawn by QML. This host builds none: every request for one yields an empty pointer.
class IQMLPage {
public:
    virtual ~IQMLPage() = default;
};
