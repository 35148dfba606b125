#pragma once

// The worker that drives a local smartcard reader on platforms that have one. This receiver has
// none; the type exists so that the smartcard session keeps its shape.
namespace Smartcard {

class DeviceWorker {
public:
    virtual ~DeviceWorker() = default;
};

} // namespace Smartcard
