// Display matching: at every set-up the view may ask the sender for a display layout that suits
// this receiver's screens or one the settings describe, waits for the sender's confirmation and
// adopts the confirmed size.
#include "receiver/view/DisplayView.h"

#include "receiver/display/IDisplaySession.h"
#include "receiver/displays/UserDisplayProperties.h"
#include "receiver/shell/Error.h"
#include "receiver/ui/receiver/QProperty.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "utilities/Displays/DisplayUtilities.h"
#include "utilities/Displays/IDisplaysInfo.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <ISenderDisplayIntf.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace Receiver {

namespace {

constexpr unsigned kErrorResolutionNotMatched = 27;
constexpr unsigned kErrorResolutionTimedOut = 47;

UserProperties& userProperties()
{
    auto* user = dynamic_cast<UserProperties*>(PropertiesGlobalAccessor::Properties());
    if (!user)
        throw std::bad_cast();
    return *user;
}

// The end of one of the session's requests, written once on the thread that ends it and read on
// the UI thread.
class SessionAnswer {
public:
    void end(std::exception_ptr refusal)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refusal = refusal;
        m_ended = true;
    }
    void end(bool answered, int width, int height)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answered = answered;
        m_width = width;
        m_height = height;
        m_ended = true;
    }
    bool ended() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }
    std::exception_ptr refusal() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refusal;
    }
    // The size told; the outputs stay as they were when the sender did not tell it.
    void size(int& width, int& height) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_answered) {
            width = m_width;
            height = m_height;
        }
    }

private:
    mutable std::mutex m_mutex;
    bool m_ended = false;
    std::exception_ptr m_refusal;
    bool m_answered = false;
    int m_width = 0;
    int m_height = 0;
};

} // namespace

bool DisplayView::checkForResolutionUpdateRequest(int& width, int& height)
{
    UserProperties& properties = userProperties();
    auto sessionMap = properties.getPerSessionDisplayProperties(m_session.getId());
    const bool match = m_session.isMatchReceiverResolutionEnabled();
    const bool physical = match && m_session.isMatchReceiverPhysicalDisplaysEnabled();
    const bool useSettings = UserProperties::get<bool>("UseDisplayProperties");

    OrvDisplayInt::Displays layout;
    if (!sessionMap.empty()) {
        layout = getCustomDisplayProperties(sessionMap);
    } else if (match) {
        layout = getMatchResolutionDisplayProperties(physical);
    } else if (useSettings) {
        auto allSessions = properties.getDisplayProperties();
        if (!allSessions.empty())
            layout = getCustomDisplayProperties(allSessions);
    }

    if (!layout.empty()) {
        if (!handleResolutionUpdateRequested(layout))
            return false;
        if (m_matchResolutionActive) {
            const auto box = OrvDisplayInt::DisplayUtilities::getBoundingBox(layout);
            width = box.right - box.left;
            height = box.bottom - box.top;
        }
    }
    if (match && m_matchResolutionActive)
        forceWindowPlacement(m_minX, m_minY);
    return true;
}

OrvDisplayInt::Displays
DisplayView::getCustomDisplayProperties(std::map<std::string, Utilities::QProperty*>& properties)
{
    OrvDisplayInt::DisplayPropertiesMap displays = createDisplaysFromUserProperties(properties);
    try {
        OrvDisplayInt::DisplayUtilities::validateDisplayProperties(displays);
    } catch (const Utilities::Exception& e) {
        showCustomError(QString("The provided display properties are invalid.\n\n") + QString::fromUtf8(e.what()) +
                        "\n\nConnection is proceeding without display matching.");
        return {};
    }
    OrvDisplayInt::Displays layout;
    for (const auto& entry : displays)
        layout.push_back(entry.second);
    return layout;
}

OrvDisplayInt::Displays DisplayView::getMatchResolutionDisplayProperties(bool)
{
    try {
        const auto info = OrvDisplayInt::createDisplaysInfo();
        return m_session.getInternalDisplays(info->getVirtualDisplayXoffset(), info->getVirtualDisplayYoffset(),
                                             info->getVirtualDisplayWidth(), info->getVirtualDisplayHeight());
    } catch (const Utilities::Exception& e) {
        LOG_ERROR(e.what());
        return {};
    }
}

bool DisplayView::waitForResolutionUpdate()
{
    if (m_session.getScreenResolutionUpdated())
        return true;
    // The confirmation arrives on an Ice thread.
    const auto deadline = std::chrono::steady_clock::now() + m_resolutionUpdateTimeout;
    bool confirmed = false;
    // Once the whole wait has passed it counts as timed out, even when that last poll finds the
    // confirmation: the outcome then rests on the sizes the sender reports.
    if (!handleEventsUntil([this, deadline, &confirmed] {
            if (std::chrono::steady_clock::now() >= deadline)
                return true;
            confirmed = m_session.getScreenResolutionUpdated();
            return confirmed;
        }))
        return false;
    return confirmed;
}

bool DisplayView::handleEventsUntil(const std::function<bool()>& finished)
{
    if (finished())
        return true;
    // The UI thread keeps handling its events while it waits, so the windows stay responsive for
    // the whole wait; one of those events may end the session and take this view with it.
    const QPointer<DisplayView> self(this);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(static_cast<int>(kResolutionUpdatePoll.count()));
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!self || finished())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return !self.isNull();
}

bool DisplayView::handleResolutionUpdateRequested(const OrvDisplayInt::Displays& displays)
{
    const QPointer<DisplayView> self(this);
    try {
        m_session.setScreenResolutionUpdated(false);
        // The layout and the size are the program's own questions: they wait for a slow sender's
        // answer as long as the connection's calls do, the UI thread handling its events meanwhile.
        const auto layout = std::make_shared<SessionAnswer>();
        m_session.requestDisplayResolution(displays, [layout](std::exception_ptr refusal) { layout->end(refusal); });
        if (!handleEventsUntil([layout] { return layout->ended(); }))
            return false;
        if (const std::exception_ptr refusal = layout->refusal())
            std::rethrow_exception(refusal);
        const bool confirmed = waitForResolutionUpdate();
        if (!self)
            return false;
        if (!confirmed)
            LOG_DEBUG("Wait for sender screen update timed out.");

        const auto size = std::make_shared<SessionAnswer>();
        m_session.askDisplayResolution(
            [size](bool answered, int width, int height) { size->end(answered, width, height); });
        if (!handleEventsUntil([size] { return size->ended(); }))
            return false;
        int senderWidth = 0, senderHeight = 0;
        size->size(senderWidth, senderHeight);
        const auto box = OrvDisplayInt::DisplayUtilities::getBoundingBox(displays);
        if (senderWidth == box.right - box.left && senderHeight == box.bottom - box.top) {
            LOG_DEBUG("Resolution change succeeded");
            m_matchResolutionActive = true;
        } else if (!confirmed) {
            showError(kErrorResolutionTimedOut);
            m_matchResolutionActive = false;
            LOG_DEBUG("Unable to confirm if resolution change succeeded as the update request timed out.");
        } else {
            showError(kErrorResolutionNotMatched);
            m_matchResolutionActive = false;
            LOG_DEBUG("Resolution change failed");
        }
    } catch (const Sender::DisplayResolutionNotSupportedException&) {
        showError(kErrorResolutionNotMatched);
        m_matchResolutionActive = false;
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        m_matchResolutionActive = false;
    }
    return true;
}

void DisplayView::forceWindowPlacement(int x, int y)
{
    LOG_DEBUG("DisplayView::forcePlacement: matchedResolution!Placement @ x: " << x << "  y: " << y);
    UserProperties& properties = userProperties();
    const int id = m_session.getId();
    const std::pair<const char*, int> settings[] = {{"Session.#.RemoteDisplayWindow.X", x},
                                                    {"Session.#.RemoteDisplayWindow.Y", y}};
    for (const auto& [pattern, value] : settings) {
        const std::string name = properties.buildPerSessionPropertyName(pattern, id);
        // A session's window settings exist once something set them; the first placement makes them.
        if (Utilities::QProperty* property = properties[name])
            property->slotSetValueAsInt(value, Utilities::IProperty::OTHER);
        else
            properties.setProperty(name, std::to_string(value), Utilities::IProperty::OTHER);
    }
}

void DisplayView::updateMinXY(const OrvDisplayInt::Displays& displays)
{
    int minX = 0, minY = 0;
    for (const auto& display : displays) {
        minX = std::min(minX, display.x);
        minY = std::min(minY, display.y);
    }
    m_minX = minX;
    m_minY = minY;
    LOG_DEBUG("DisplayView::updateMinXY - minX: " << m_minX << " minY: " << m_minY);
}

bool DisplayView::isMatchResolutionActive()
{
    return m_matchResolutionActive && m_session.isMatchReceiverResolutionEnabled();
}

void DisplayView::showError(unsigned id)
{
    Error::error(id, nullptr, true);
}

void DisplayView::showCustomError(const QString& text)
{
    Error::showCustomError(Messages::Id::LAST_ID, text, nullptr);
}

} // namespace Receiver
