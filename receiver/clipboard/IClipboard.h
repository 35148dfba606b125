#pragma once

#include "utilities/CMutex/CSignal.h"

#include <ClipboardSessionIceIntf.h>

#include <memory>
#include <string>
#include <vector>

// A clipboard endpoint of the hub (ClipboardManager): something that can hold clipboard content,
// the local clipboard or one sender's. Content is rendered late: an endpoint whose content
// changed only announces its format names (signalUpdate); the bytes are made when another
// endpoint asks for one format (render) and are handed over chunk by chunk (signalSetData).
//
// The hub calls the operations with its locks held, on the thread of whichever endpoint spoke:
// they only queue work (on the endpoint's operation thread, as a Qt event or an asynchronous Ice
// call) and never call back into the hub on the calling thread. The signals are emitted on the
// endpoint's own operation thread; the hub is their only slot. Owned by std::shared_ptr.
namespace OrvClipboard {

class IClipboard {
public:
    virtual ~IClipboard() = default;

    // Another endpoint owns the clipboard and offers these formats; empty: nothing on offer.
    virtual void update(const std::vector<std::string>& types) = 0;
    // One chunk of the data this endpoint asked for; the empty ClipboardData when the request
    // cannot be served.
    virtual void setData(const ClipboardData& data) = 0;
    // This endpoint owns the clipboard: render it in this format and hand it over.
    virtual void render(const std::string& type) = 0;
    virtual void setFilter(const std::string& filter) = 0;
    // The identity by which the hub tells endpoints apart.
    virtual const std::string& getId() = 0;
    // Ends the endpoint's operation thread.
    virtual void stop() = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Whether the endpoint may serve render requests now.
    virtual bool isClipboardEnabled() const = 0;
    virtual void setClipboardEnabled(bool enabled) = 0;
    // An Ice proxy text by which another process reaches this endpoint; empty where there is none.
    virtual std::string getProxyString() const = 0;
    virtual void setProxyString(const std::string& proxy) = 0;

    OrvUtils::CSignal<const std::string&, std::shared_ptr<IClipboard>> signalRender;
    OrvUtils::CSignal<const std::vector<std::string>&, std::shared_ptr<IClipboard>> signalUpdate;
    // One chunk and the endpoint that hands it over: the hub passes it on only from the endpoint
    // it asked to render.
    OrvUtils::CSignal<const ClipboardData&, std::shared_ptr<IClipboard>> signalSetData;
    // The filter and the id of the endpoint that was given it.
    OrvUtils::CSignal<const std::string&, const std::string&> signalSetFilter;
};

typedef std::shared_ptr<IClipboard> IClipboardPtr;

// The empty ClipboardData: no bytes, nothing remaining; not a content.
inline ClipboardData emptyClipboardData()
{
    return ClipboardData{0, ClipboardByteSeq(), 0};
}

} // namespace OrvClipboard
