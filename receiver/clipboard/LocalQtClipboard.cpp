/*
 * Connects the application's Qt clipboard to the hub as one of its endpoints. Calls from the hub
 * arrive on foreign threads and touch no QClipboard; they post events, which customEvent() handles
 * on this object's thread. In the other direction, local changes and rendered data are wrapped in
 * operations and scheduled on m_thread. An incoming content starts with update(), which picks and
 * requests a format, continues with setData() chunk by chunk and ends with a posted text.
 * m_joinMutex guards the joiner and the requested format that these two calls share.
 */
#include "receiver/clipboard/LocalQtClipboard.h"

#include "receiver/clipboard/ClipboardUtilities.h"
#include "receiver/clipboard/ManagerOperations.h"

#include "utilities/CustomEvent.h"
#include "utilities/Log/LogStream.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

namespace OrvClipboard {

namespace CU = Utilities::ClipboardUtilities;

// Carries a render() request to the object's thread, where the clipboard can be read.
class LocalClipboardDataRequestEvent : public Utilities::CustomEvent<LocalClipboardDataRequestEvent> {
public:
    explicit LocalClipboardDataRequestEvent(std::string format) : m_format(std::move(format)) {}
    std::string m_format;
};

// Carries a completely joined and decoded text from setData() to the object's thread, where it is
// put on the clipboard.
class LocalClipboardPostTextDataEvent : public Utilities::CustomEvent<LocalClipboardPostTextDataEvent> {
public:
    explicit LocalClipboardPostTextDataEvent(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

// The two switch events carry no state: their handlers read m_enabled again when they run.
class ConnectSignalsAndSlotsEvent : public Utilities::CustomEvent<ConnectSignalsAndSlotsEvent> {};
class DisconnectSignalsAndSlotsEvent : public Utilities::CustomEvent<DisconnectSignalsAndSlotsEvent> {};

std::shared_ptr<LocalQtClipboard> LocalQtClipboard::create()
{
    // The last reference may go on any thread (an operation thread, a device session's); the
    // QObject is then deleted on its own thread, where its events and connection live.
    return std::shared_ptr<LocalQtClipboard>(new LocalQtClipboard(), [](LocalQtClipboard* local) {
        if (QThread::currentThread() == local->thread() || QCoreApplication::instance() == nullptr) {
            delete local;
        } else {
            // A connect event still queued at this point finds the flag cleared and makes no new
            // connection before the deletion.
            local->m_enabled = false;
            local->deleteLater();
        }
    });
}

LocalQtClipboard::LocalQtClipboard() : QObject(nullptr)
{
    LOG_DEBUG("LocalQtClipboard::LocalQtClipboard(): creating local clipboard object");
    if (QCoreApplication::instance() != nullptr) {
        // Posted events are delivered on the thread an object belongs to. Without the move, an
        // object created on a worker thread would have its clipboard handlers run there.
        moveToThread(QCoreApplication::instance()->thread());
    }
    setupClipboardFormats();
    m_thread = std::make_shared<AsyncOperationThread>(*this);
}

LocalQtClipboard::~LocalQtClipboard()
{
    m_enabled = false;
    stop();
    // A connection to the application clipboard goes with this QObject.
}

void LocalQtClipboard::setupClipboardFormats()
{
    m_supportedFormats.clear();
    if (CU::getCodecForUTF16() != nullptr) {
        m_supportedFormats.push_back(CU::CPB_UNICODETEXT);
    } else {
        LOG_INFO("LocalQtClipboard::setupClipboardFormats() UTF-16 codec not available.");
    }
    m_supportedFormats.push_back(CU::CPB_TEXT);
    // Gives "|13|1|" with the codec and "|1|" without it, so update() never asks for UTF-16 when
    // the codec is absent.
    m_formatFilter = CU::buildFilter(m_supportedFormats);
}

void LocalQtClipboard::setMaxContentBytes(std::size_t maxContentBytes)
{
    std::lock_guard<std::mutex> lock(m_joinMutex);
    m_joiner.setMaxContentBytes(maxContentBytes);
}

void LocalQtClipboard::stop()
{
    if (m_thread) {
        m_thread->stop();
    }
}

void LocalQtClipboard::setClipboardEnabled(bool enabled)
{
    // The exchange reads and sets the flag in one step, so of several threads setting the same
    // value only the one that changes it posts an event.
    if (m_enabled.exchange(enabled) == enabled) {
        return;
    }
    if (enabled) {
        QCoreApplication::postEvent(this, new ConnectSignalsAndSlotsEvent());
    } else {
        QCoreApplication::postEvent(this, new DisconnectSignalsAndSlotsEvent());
    }
}

void LocalQtClipboard::update(const std::vector<std::string>& types)
{
    if (!m_enabled) {
        LOG_DEBUG("LocalQtClipboard::update(): clipboard disabled - return");
        return;
    }
    std::string format;
    {
        std::lock_guard<std::mutex> lock(m_joinMutex);
        // New content on offer: whatever of an older one was under way is abandoned.
        m_joiner.reset();
        // Kept for setData(), because the chunks themselves do not name their format. When nothing
        // on offer passes, it becomes empty and no request is sent.
        m_requestedFormat = CU::getSupportedFormat(types, m_formatFilter);
        format = m_requestedFormat;
    }
    if (!format.empty()) {
        retrieveClipboardData(format);
    }
}

void LocalQtClipboard::setData(const ClipboardData& data)
{
    if (!m_enabled) {
        LOG_DEBUG("LocalQtClipboard::setData(): clipboard disabled - return");
        return;
    }
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_joinMutex);
        if (data.data.empty()) {
            // The hub's "no data": a transfer under way is abandoned with nothing kept.
            if (m_joiner.inProgress()) {
                LOG_DEBUG("LocalQtClipboard::setData(): transfer abandoned");
            } else {
                LOG_ERROR("LocalQtClipboard::setData() called without any data");
            }
            m_joiner.reset();
            return;
        }
        switch (m_joiner.add(data)) {
        case ClipboardJoiner::Result::Refused:
            LOG_ERROR("LocalQtClipboard::setData(): clipboard content refused: " << m_joiner.error());
            return;
        case ClipboardJoiner::Result::Waiting:
            LOG_DEBUG("LocalQtClipboard::setData(): cbData.sizeRemaining=" << data.sizeRemaining);
            return;
        case ClipboardJoiner::Result::Complete:
            break;
        }
        LOG_DEBUG("LocalQtClipboard::setData(): adding new clipboard data to the local clipboard");
        // Decoded while the lock is still held, so an update() on another thread cannot replace
        // the requested format between the last chunk and its conversion.
        text = CU::clipboardDataToText(m_joiner.take(), m_requestedFormat);
    }
    QCoreApplication::postEvent(this, new LocalClipboardPostTextDataEvent(text));
}

void LocalQtClipboard::render(const std::string& type)
{
    LOG_DEBUG("LocalQtClipboard::render(): (format filter) rendering format: " << type);
    if (!m_enabled) {
        LOG_DEBUG("LocalQtClipboard::render(): clipboard disabled - return");
        return;
    }
    if (!CU::isFormatSupported(m_supportedFormats, type)) {
        LOG_ERROR("format not available");
        return;
    }
    // The answer comes later: the event handler reads the clipboard and schedules the data on the
    // operation thread.
    QCoreApplication::postEvent(this, new LocalClipboardDataRequestEvent(type));
}

// The filter is only logged; update() goes on choosing by m_formatFilter.
void LocalQtClipboard::setFilter(const std::string& filter)
{
    LOG_DEBUG("LocalQtClipboard::setFilter(): " << filter);
}

void LocalQtClipboard::customEvent(QEvent* event)
{
    // Each static_cast below relies on the id test in front of it; events with other ids are
    // ignored.
    const int type = event->type();
    if (type == LocalClipboardDataRequestEvent::_eventId) {
        doLocalClipboardDataRequestEvent(static_cast<LocalClipboardDataRequestEvent*>(event)->m_format);
    } else if (type == LocalClipboardPostTextDataEvent::_eventId) {
        doLocalClipboardPostTextDataEvent(static_cast<LocalClipboardPostTextDataEvent*>(event)->m_text);
    } else if (type == ConnectSignalsAndSlotsEvent::_eventId) {
        connectSignalsAndSlots();
    } else if (type == DisconnectSignalsAndSlotsEvent::_eventId) {
        disconnectSignalsAndSlots();
    }
}

void LocalQtClipboard::connectSignalsAndSlots()
{
    // The events flag may have turned again before this event ran; the connection follows the flag.
    if (!m_enabled || m_changedConnection) {
        return;
    }
    m_changedConnection = connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                                  &LocalQtClipboard::slotChanged, Qt::DirectConnection);
}

void LocalQtClipboard::disconnectSignalsAndSlots()
{
    if (m_enabled || !m_changedConnection) {
        return;
    }
    disconnect(m_changedConnection);
    m_changedConnection = QMetaObject::Connection();
}

void LocalQtClipboard::slotChanged(QClipboard::Mode mode)
{
    // QClipboard::changed also reports the mouse selection and the find buffer, which are not
    // shared.
    if (mode != QClipboard::Clipboard) {
        return;
    }
    localClipboardDataChanged();
}

void LocalQtClipboard::slotDataChanged()
{
    localClipboardDataChanged();
}

void LocalQtClipboard::slotSelectionChanged() {}

void LocalQtClipboard::localClipboardDataChanged()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    // Contents without text, such as a plain image, are not announced. The text itself is not read
    // yet.
    if (mime != nullptr && mime->hasText()) {
        notifyNewClipboardTextDataAvailable();
    }
}

// Announces every supported format, since each can be made from the same text on request. The
// operation takes a shared reference from shared_from_this(), which needs an object owned by a
// shared_ptr, as create() returns it.
void LocalQtClipboard::notifyNewClipboardTextDataAvailable()
{
    auto op = std::make_shared<MgrUpdate>(shared_from_this());
    op->setTypes(m_supportedFormats);
    m_thread->schedule(op);
}

void LocalQtClipboard::retrieveClipboardData(const std::string& format)
{
    auto op = std::make_shared<MgrRender>(shared_from_this());
    op->setType(format);
    m_thread->schedule(op);
}

void LocalQtClipboard::sendClipboardData(ClipboardData&& data)
{
    auto op = std::make_shared<MgrSetData>(shared_from_this());
    op->setBuffer(std::move(data));
    m_thread->schedule(op);
}

void LocalQtClipboard::sendClipboardTextData(const std::string& format, const QString& text)
{
    sendClipboardData(CU::textToClipboardData(text, format));
}

// Reads the clipboard as it is now, so a text copied after the announcement is the one handed
// over.
void LocalQtClipboard::doLocalClipboardDataRequestEvent(const std::string& format)
{
    if (!CU::isTextFormat(format)) {
        return;
    }
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (mime != nullptr && mime->hasText()) {
        sendClipboardTextData(format, mime->text());
    } else {
        // The text may have gone since it was announced. An empty text is then sent as a complete
        // content, so the request still gets an answer.
        sendClipboardTextData(format, QString());
    }
}

void LocalQtClipboard::doLocalClipboardPostTextDataEvent(const QString& text)
{
    // setText() with an empty text would replace what the user has on the clipboard, so that stays
    // untouched.
    if (text.isEmpty()) {
        return;
    }
    // Written with the change signal cut, so a sender's text is not announced back as a local copy.
    const bool connected = static_cast<bool>(m_changedConnection);
    if (connected) {
        disconnect(m_changedConnection);
        m_changedConnection = QMetaObject::Connection();
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    // Connects again only if a connection was cut above, so a disabled endpoint does not start
    // listening here.
    if (connected) {
        m_changedConnection = connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
                                      &LocalQtClipboard::slotChanged, Qt::DirectConnection);
    }
}

} // namespace OrvClipboard
