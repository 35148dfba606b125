#pragma once

#include <memory>

class ICompositor;

// The feature of an extension object that renders video. Called on the connect thread.
class IVideoClient {
public:
    // What getMode answers.
    enum Mode : unsigned {
        SuppliesCompositor = 0, // the object has a compositor of its own
        TakesCompositor = 1     // the object draws into the host's compositor
    };

    virtual ~IVideoClient() = default;
    // SuppliesCompositor, TakesCompositor, or any other value for neither.
    virtual unsigned getMode() = 0;
    virtual std::shared_ptr<ICompositor> getCompositor() = 0;
    // The session's compositor, shared by every object that takes it.
    virtual void setCompositor(std::shared_ptr<ICompositor> compositor) = 0;
};
