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
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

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

// The sender's answers end on an Ice thread; the application object outlives every view, so the
// step is queued there and finds out on the UI thread whether its view is still there.
void postToUiThread(std::function<void()> step)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(step), Qt::QueuedConnection);
}

} // namespace

void DisplayView::checkForResolutionUpdateRequest(int width, int height, std::function<void(int, int)> then)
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

    const auto finish = [this, match, layout, width, height, then] {
        int adopted = width, adoptedHeight = height;
        if (!layout.empty() && m_matchResolutionActive) {
            const auto box = OrvDisplayInt::DisplayUtilities::getBoundingBox(layout);
            adopted = box.right - box.left;
            adoptedHeight = box.bottom - box.top;
        }
        if (match && m_matchResolutionActive)
            forceWindowPlacement(m_minX, m_minY);
        then(adopted, adoptedHeight);
    };
    if (layout.empty()) {
        finish();
        return;
    }
    handleResolutionUpdateRequested(layout, finish);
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

bool DisplayView::isSetupCurrent(unsigned run) const
{
    return run == m_setupRun && m_session.isConnected();
}

std::function<void()> DisplayView::setupStep(std::function<void()> step)
{
    const QPointer<DisplayView> self(this);
    const unsigned run = m_setupRun;
    return [self, run, step] {
        postToUiThread([self, run, step] {
            if (self && self->isSetupCurrent(run))
                step();
        });
    };
}

void DisplayView::handleResolutionUpdateRequested(const OrvDisplayInt::Displays& displays, std::function<void()> then)
{
    m_session.setScreenResolutionUpdated(false);
    // The layout and the size are the program's own questions: they wait for a slow sender's
    // answer as long as the connection's calls do. Each answer is written before its step is
    // queued and read only by that step, on the UI thread.
    const auto refusal = std::make_shared<std::exception_ptr>();
    const auto answered = setupStep([this, displays, refusal, then] { layoutAnswered(displays, *refusal, then); });
    m_session.requestDisplayResolution(displays, [refusal, answered](std::exception_ptr outcome) {
        *refusal = outcome;
        answered();
    });
}

void DisplayView::layoutAnswered(const OrvDisplayInt::Displays& displays, std::exception_ptr refusal,
                                 std::function<void()> then)
{
    try {
        if (refusal)
            std::rethrow_exception(refusal);
    } catch (const Sender::DisplayResolutionNotSupportedException&) {
        const QPointer<DisplayView> self(this);
        const unsigned run = m_setupRun;
        showError(kErrorResolutionNotMatched);
        if (!self)
            return;
        m_matchResolutionActive = false;
        if (isSetupCurrent(run))
            then();
        return;
    } catch (const Sender::DisplayResolutionNotAuthorizedException&) {
        m_matchResolutionActive = false;
        then();
        return;
    } catch (const std::exception& e) {
        // Nothing of the set-up is applied after a failure the sender's refusals do not name.
        LOG_ERROR(
            "DisplayView::layoutAnswered: the display layout's request failed, the view is not set up: " << e.what());
        return;
    } catch (...) {
        LOG_ERROR("DisplayView::layoutAnswered: the display layout's request failed, the view is not set up");
        return;
    }
    waitForResolutionUpdate([this, displays, then](bool confirmed) {
        if (!confirmed)
            LOG_DEBUG("Wait for sender screen update timed out.");
        // The size stays unknown (0 by 0) when the sender did not tell it.
        const auto size = std::make_shared<std::pair<int, int>>(0, 0);
        const auto told = setupStep([this, displays, confirmed, size, then] {
            sizeAnswered(displays, confirmed, size->first, size->second, then);
        });
        m_session.askDisplayResolution([size, told](bool answered, int width, int height) {
            if (answered)
                *size = std::make_pair(width, height);
            told();
        });
    });
}

void DisplayView::waitForResolutionUpdate(std::function<void(bool confirmed)> then)
{
    if (m_session.getScreenResolutionUpdated()) {
        then(true);
        return;
    }
    // The confirmation arrives on an Ice thread and sets the session's flag; a timer of the view
    // polls it, so the wait ends with the view. Once the whole wait has passed it counts as timed
    // out, even when that last poll finds the confirmation: the outcome then rests on the sizes
    // the sender reports.
    const auto deadline = std::chrono::steady_clock::now() + m_resolutionUpdateTimeout;
    if (std::chrono::steady_clock::now() >= deadline) {
        then(false);
        return;
    }
    const unsigned run = m_setupRun;
    auto* poll = new QTimer(this);
    poll->setInterval(static_cast<int>(kResolutionUpdatePoll.count()));
    connect(poll, &QTimer::timeout, this, [this, poll, run, deadline, then] {
        if (!isSetupCurrent(run)) {
            poll->stop();
            poll->deleteLater();
            return;
        }
        bool confirmed = false;
        if (std::chrono::steady_clock::now() < deadline) {
            confirmed = m_session.getScreenResolutionUpdated();
            if (!confirmed)
                return;
        }
        poll->stop();
        poll->deleteLater();
        then(confirmed);
    });
    poll->start();
}

void DisplayView::sizeAnswered(const OrvDisplayInt::Displays& displays, bool confirmed, int senderWidth,
                               int senderHeight, std::function<void()> then)
{
    const QPointer<DisplayView> self(this);
    const unsigned run = m_setupRun;
    const auto box = OrvDisplayInt::DisplayUtilities::getBoundingBox(displays);
    if (senderWidth == box.right - box.left && senderHeight == box.bottom - box.top) {
        LOG_DEBUG("Resolution change succeeded");
        m_matchResolutionActive = true;
    } else if (!confirmed) {
        showError(kErrorResolutionTimedOut);
        if (!self)
            return;
        m_matchResolutionActive = false;
        LOG_DEBUG("Unable to confirm if resolution change succeeded as the update request timed out.");
    } else {
        showError(kErrorResolutionNotMatched);
        if (!self)
            return;
        m_matchResolutionActive = false;
        LOG_DEBUG("Resolution change failed");
    }
    // A message box may have run the UI thread's events, and the session ended meanwhile.
    if (isSetupCurrent(run))
        then();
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
