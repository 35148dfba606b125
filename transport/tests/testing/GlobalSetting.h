// Setting one 32-bit global configuration value through the configuration tree as an application
// would: build a set request, check it, apply it. Header-only; records a test failure when the
// request cannot even be built.
#pragma once

#include "transport/src/dtree/dtree.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace VessaTesting {

// True when the tree accepted and applied the value; false when a handler refused it.
inline bool setGlobalU32(tkeyMnode_t* node, uint32_t value)
{
    dtreeContext_t context;
    EXPECT_EQ(0, dtreeConstructor(&context, DTREE_GLOBAL_CONFIG, DTREE_SET));
    EXPECT_EQ(0, dtreeAddSetU32Value(&context, node, value));
    bool applied = dtreeCheck(&context) == 1 && dtreeApply(&context) == 1;
    dtreeDestructor(&context);
    return applied;
}

} // namespace VessaTesting
