#pragma once

class IExtension;
class ISystemInterface;

// The library-level functions the entry point "LoadExtension" hands the host. Called on the host's
// start-up and shutdown threads.
class Kinetra {
public:
    // Deletes the extension; nothing for null.
    static void destroy(IExtension* extension);
    // Index 0: a new VideoStreamExtension, owned by the caller; any other index: null.
    static IExtension* create(unsigned index);
    // The number of extension classes: 1.
    static unsigned info();
    // The id under which the host files the library: "VideoStream".
    static const char* id();
    // Registers the library's settings in the host's property system for the roles in modeBits (1
    // receiving side, 2 sending side): the video pipeline library's, then MediaStream's,
    // DisplayStream's and VideoStream's. Lets no std::exception out: a failure is printed through
    // the host logger with its text, and the rows after it stay unregistered.
    static void createProperties(ISystemInterface* system, unsigned modeBits);
};
