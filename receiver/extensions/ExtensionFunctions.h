#pragma once

#include <cstdint>

class IExtension;
class ISystemInterface;

extern "C" {

// The table through which an extension library hands its functions to the host. Plain C layout,
// six pointer-sized words; the host sets tableVersion to 1 and every other word to null before it
// calls the library's entry point, and the library fills the table only when tableVersion is not 0.
// After the call destroy, create, info and id must be set; createProperties may stay null.
struct ExtensionFunctions {
    std::uint64_t tableVersion;
    // Frees an extension made by create; accepts null.
    void (*destroy)(IExtension* extension);
    // A new extension of class index, 0 <= index < info(); owned by the caller, freed by destroy.
    IExtension* (*create)(unsigned index);
    // The number of extension classes in the library.
    unsigned (*info)();
    // The library's id, a NUL-terminated text the library keeps; the host files the library by it.
    const char* (*id)();
    // Registers the library's properties through system; the mode bits are the host's.
    void (*createProperties)(ISystemInterface* system, unsigned modeBits);
};

// The type of the library's exported entry point "LoadExtension".
typedef void (*LoadExtensionFunction)(ExtensionFunctions* functions);

} // extern "C"

static_assert(sizeof(ExtensionFunctions) == 6 * sizeof(void*), "the table is six pointer-sized words");
