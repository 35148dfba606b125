#pragma once

#include "ICursor.h"

#include <memory>

// Makes the capture side's cursor.
class ICursorCreator {
public:
    virtual ~ICursorCreator() = default;
    virtual std::shared_ptr<ICursor> create() = 0;
};

// The creator of cursors of type T, each a new object.
template <typename T> class CursorCreator : public ICursorCreator {
public:
    std::shared_ptr<ICursor> create() override { return std::make_shared<T>(); }
};
