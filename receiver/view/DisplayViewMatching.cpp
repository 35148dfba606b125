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
#include <QTimer>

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

} // namespace

void DisplayView::checkForResolutionUpdateRequest(int& width, int& height)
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
        handleResolutionUpdateRequested(layout);
        if (m_matchResolutionActive) {
            const auto box = OrvDisplayInt::DisplayUtilities::getBoundingBox(layout);
            width = box.right - box.left;
            height = box.bottom - box.top;
        }
    }
    if (match && m_matchResolutionActive)
        forceWindowPlacement(m_minX, m_minY);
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
    // The confirmation arrives on an Ice thread; the UI thread keeps handling its events while it
    // waits, so the windows stay responsive for the whole wait.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(static_cast<int>(kResolutionUpdatePoll.count()));
    const auto deadline = std::chrono::steady_clock::now() + m_resolutionUpdateTimeout;
    bool confirmed = false;
    // Once the whole wait has passed it counts as timed out, even when that last poll finds the
    // confirmation: the outcome then rests on the sizes the sender reports.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (std::chrono::steady_clock::now() >= deadline) {
            loop.quit();
        } else if (m_session.getScreenResolutionUpdated()) {
            confirmed = true;
            loop.quit();
        }
    });
    poll.start();
    loop.exec();
    return confirmed;
}

void DisplayView::handleResolutionUpdateRequested(const OrvDisplayInt::Displays& displays)
{
    try {
        m_session.setScreenResolutionUpdated(false);
        m_session.setDisplayResolution(displays);
        const bool confirmed = waitForResolutionUpdate();
        if (!confirmed)
            LOG_DEBUG("Wait for sender screen update timed out.");

        int senderWidth = 0, senderHeight = 0;
        m_session.getDisplayResolution(&senderWidth, &senderHeight);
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
