// The library's entry point, compiled into the shared library alone: it pulls in the rest.

#include "Kinetra.h"

#include "receiver/extensions/ExtensionFunctions.h"

extern "C" __attribute__((visibility("default"))) void LoadExtension(ExtensionFunctions* functions)
{
    if (functions == nullptr || functions->tableVersion == 0) {
        return;
    }
    functions->destroy = &Kinetra::destroy;
    functions->create = &Kinetra::create;
    functions->info = &Kinetra::info;
    functions->id = &Kinetra::id;
    functions->createProperties = &Kinetra::createProperties;
}
