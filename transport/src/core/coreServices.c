#include "transport/src/core/coreServices.h"

core_osif_t boostrapped_osif;
void* cachedApiProviders[CACHED_API_COUNT];

void coreServicesEnsureInstalled(void)
{
    if (boostrapped_osif.core_malloc != NULL) {
        return;
    }
    core_osif_t table;
    vessa_install_osfuncs(&table, NULL);
    boostrapped_osif = table;
}
