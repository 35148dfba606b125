#pragma once

#include "mediaStream/Observers/ICursorStreamObserver.h"

namespace Receiver {

class IReceiverSession;

// The session's observer of the media-stream cursor plane: positions and shapes go to the local
// cursor of the session's display while the session is connected, and are dropped otherwise (also
// while the view has no local cursor yet). A shape is checked (checkCursorShape) before it is
// handed on; a refused one is logged and dropped, so the cursor keeps its previous shape.
//
// Threads: called on the plane's threads; holds no lock, and the local cursor hands the work to
// the UI thread. The session owns the adapter and outlives it.
class CursorStreamAdapter : public MediaStream::ICursorStreamObserver {
public:
    explicit CursorStreamAdapter(IReceiverSession* session);
    ~CursorStreamAdapter() override;

    void onUpdatePosition(short x, short y) override;
    void onUpdateData(const Cursors::ICursorShapeData& shape) override;

private:
    void updatePosition(short x, short y);
    void updateData(const Cursors::ICursorShapeData& shape);

    IReceiverSession* m_session;
};

} // namespace Receiver
