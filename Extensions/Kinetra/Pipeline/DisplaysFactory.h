#pragma once

#include "ActiveDisplaysInfo.h"

#include "utilities/Displays/IDisplaysInfo.h"

#include <functional>
#include <memory>

namespace Pipeline {

// Where the capture side reads the local displays: by default the windowing system's screens
// (OrvDisplayInt::createDisplaysInfo, listed through ActiveDisplaysInfo); tests hand in displays
// of their own.
using DisplaysFactory = std::function<std::shared_ptr<OrvDisplayInt::IDisplaysInfo>()>;

// The factory, or the windowing system's when it is empty.
inline DisplaysFactory displaysFactoryOrDefault(DisplaysFactory factory)
{
    if (factory)
        return factory;
    return []() -> std::shared_ptr<OrvDisplayInt::IDisplaysInfo> {
        return std::make_shared<ActiveDisplaysInfo>(OrvDisplayInt::createDisplaysInfo());
    };
}

} // namespace Pipeline
