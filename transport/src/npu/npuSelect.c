/*
 * Matches a provider by testing one variadic buffer type against its inclusive version bounds.
 */
#include "transport/src/npu/npuApi.h"

int select_npu_api(void* provider, unsigned count, va_list criteria)
{
    if (count != 1) {
        return 0;
    }
    const npu_api_t* npu = provider;
    uint64_t type = va_arg(criteria, unsigned);
    return type >= npu->lowestVersion && type <= npu->highestVersion;
}
