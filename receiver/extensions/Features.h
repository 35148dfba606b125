#pragma once

// Bits of ExtensionObject::features: each says the object implements the matching interface,
// reached by a cross cast from ExtensionObject.
namespace Features {
enum Feature : unsigned {
    RemoteClient = 1,   // IRemoteClient
    RemoteService = 2,  // the sending side's remote service; never on this host
    Video = 8,          // IVideoClient
    LegacyProtocol = 16 // ILegacyClient
};
} // namespace Features
