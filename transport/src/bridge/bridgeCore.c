#include "transport/src/bridge/bridgeCore.h"

#include <string.h>

// The library's own core joins this table once it is built in; until then vessaInitialize fails
// cleanly unless a core was set.
static bridgeCoreOps_t s_ops;

void bridgeCoreSetOps(const bridgeCoreOps_t* ops)
{
    if (ops == NULL) {
        memset(&s_ops, 0, sizeof(s_ops));
        return;
    }
    s_ops = *ops;
}

const bridgeCoreOps_t* bridgeCore(void)
{
    return &s_ops;
}
