/*
 * Takes cursor positions and shapes from the stream and passes them to the display's local cursor.
 * Each callback goes through its private counterpart, which looks the cursor up afresh through
 * session, display model and render state, so no cursor is kept between calls.
 */
#include "receiver/session/CursorStreamAdapter.h"

#include "receiver/display/IDisplayModel.h"
#include "receiver/display/IRenderState.h"
#include "receiver/display/LocalCursor.h"
#include "receiver/session/CursorShapeConversion.h"
#include "receiver/session/IReceiverSession.h"
#include "utilities/Log/LogStream.h"

namespace Receiver {

namespace {

// The local cursor of a connected session's display, or null.
std::shared_ptr<LocalCursor> connectedCursor(IReceiverSession& session)
{
    if (!session.isConnected()) {
        return nullptr;
    }
    // The local pointer keeps the model alive while its render state is asked for the cursor.
    const auto model = session.getDisplayModel();
    return model ? model->getComponent<IRenderState>().localCursor() : nullptr;
}

} // namespace

CursorStreamAdapter::CursorStreamAdapter(IReceiverSession* session) : m_session(session)
{
    LOG_DEBUG("CursorStreamAdapter::ctor");
}

CursorStreamAdapter::~CursorStreamAdapter()
{
    LOG_DEBUG("CursorStreamAdapter::dtor");
}

void CursorStreamAdapter::onUpdatePosition(short x, short y)
{
    updatePosition(x, y);
}

void CursorStreamAdapter::onUpdateData(const Cursors::ICursorShapeData& shape)
{
    updateData(shape);
}

void CursorStreamAdapter::updatePosition(short x, short y)
{
    if (const auto cursor = connectedCursor(*m_session)) {
        cursor->updateCursorPosition({x, y});
    }
}

void CursorStreamAdapter::updateData(const Cursors::ICursorShapeData& shape)
{
    // Looked up before the conversion, so a shape with nowhere to go costs no copy.
    const auto cursor = connectedCursor(*m_session);
    if (!cursor) {
        return;
    }
    CursorShapeData record = streamCursorShape(shape);
    // An empty string means accepted; otherwise the text is the reason that gets logged.
    const std::string refusal = checkCursorShape(record);
    if (!refusal.empty()) {
        LOG_ERROR(refusal);
        return;
    }
    cursor->updateCursorShape(std::move(record));
}

} // namespace Receiver
