/* Preloaded into the processes of a test's X display (cmake/run-with-xvfb.sh).
 *
 * Mesa opens its driver when a program makes its first GL context and closes it with the display.
 * The driver keeps a block of its own data for the life of the process; once the driver is
 * unmapped, the leak check at the program's exit finds that block unreferenced, a leak "from an
 * unknown module" that no suppression can name. A close of a Mesa driver is left undone here, so
 * the driver stays mapped to the end, its blocks stay reachable, and real leaks are still found.
 *
 * Preloading the driver itself does the same, but brings its shader compiler into every process of
 * the display, the test scripts' shells and tools included: tens of milliseconds an exec, which a
 * program test that polls its windows and logs spends by the minute. This library is small and
 * needs nothing but the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

static int (*s_dlclose)(void*);

__attribute__((constructor)) static void findDlclose(void)
{
    s_dlclose = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
}

static int isMesaDriver(void* handle)
{
    static const char suffix[] = "_dri.so";
    struct link_map* map = NULL;
    if (handle == NULL || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL || map->l_name == NULL) {
        return 0;
    }
    size_t length = strlen(map->l_name);
    return length >= sizeof(suffix) - 1 && strcmp(map->l_name + length - (sizeof(suffix) - 1), suffix) == 0;
}

int dlclose(void* handle)
{
    if (isMesaDriver(handle)) {
        return 0;
    }
    return s_dlclose != NULL ? s_dlclose(handle) : -1;
}
