/*
 * Moves the image settings between the widgets, UserProperties and the director's sessions. A
 * widget change reaches updateProperty, which checks or clamps the value where needed and stores
 * it; applyDomain hands a value to the sessions, and applyEnable decides whether the controls can
 * be used. The handlers do not call one another: they meet in shared settings such as
 * "Experience.Mode" and "ImageCodec.Quality", and in the mode's check box, whose enabled state the
 * two minimums read. Mode and minimums go to all sessions of the director, while quality, boost
 * and request count go to the connected ones alone.
 */
#include "ReceiverHandlers.h"
#include "SessionSteps.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/Log/LogStream.h"

#include <optional>

namespace Receiver {

namespace {

// These texts are the values of "Experience.Mode" itself, compared and stored as they stand. After
// a change here, a mode stored earlier would no longer match in minimumControlState.
const char* const kAdjustImageQuality = "AdjustImageQuality";
const char* const kFixedImageQuality = "FixedImageQuality";
const char* const kAdjustBandwidth = "AdjustBandwidth";

// Gives false for an empty session list, so without sessions the mode control is disabled and the
// minimum controls are left untouched.
bool anySessionLossy(IUiDirector& director)
{
    for (IReceiverSession* session : director.getSessions()) {
        if (!session->isCodecLossless()) {
            return true;
        }
    }
    return false;
}

// Builds a new list at each call, so the connection state is that of the moment of the call. The
// pointers still belong to whoever owns the sessions.
std::vector<IReceiverSession*> connectedSessionsOf(IUiDirector& director)
{
    std::vector<IReceiverSession*> connected;
    for (IReceiverSession* session : director.getSessions()) {
        if (session->isConnected()) {
            connected.push_back(session);
        }
    }
    return connected;
}

// The minimum controls are usable while the experience may change, some session is lossy, the
// mode adjusts the image quality and its check box is usable; otherwise (no value) they are left
// as they are.
std::optional<bool> minimumControlState(IUiDirector& director)
{
    if (!HandlerControls::flag("Experience.IsMutable") || !anySessionLossy(director)) {
        return std::nullopt;
    }
    const QWidget* adjust = HandlerControls::named(director, "adjustImageQualityCheckBox");
    // From here on the answer is definite: mode "FixedImageQuality" or a missing check box gives
    // false, which disables the controls instead of leaving them alone. Qt also reports a widget
    // as disabled while its parent is, so a disabled page counts too.
    return HandlerControls::text("Experience.Mode") == QLatin1String(kAdjustImageQuality) && adjust != nullptr &&
           adjust->isEnabled();
}

} // namespace

bool ExperienceIsMutableHandler::isAnySessionLossy() const
{
    return anySessionLossy(director());
}

ExperienceModeHandler::ExperienceModeHandler(IUiDirector& director) : TableHandlerString(director, NUMBER)
{
    // Second half of the check box's route: row 10 of the table ties toggled(bool) to
    // slotAdjustImageQualityCheckBoxClicked, whose mode text travels on from here to slotUiHandler
    // like any other UI value.
    connect(this, &ExperienceModeHandler::signalAdjustImageQualityCheckBoxClicked, this,
            &ExperienceModeHandler::slotUiHandler);
}

ExperienceModeHandler::~ExperienceModeHandler()
{
    disconnect(this, &ExperienceModeHandler::signalAdjustImageQualityCheckBoxClicked, this,
               &ExperienceModeHandler::slotUiHandler);
}

void ExperienceModeHandler::slotAdjustImageQualityCheckBoxClicked(bool checked)
{
    // The check box can produce two of the three modes; "AdjustBandwidth" has to come from another
    // source.
    emit signalAdjustImageQualityCheckBoxClicked(QLatin1String(checked ? kAdjustImageQuality : kFixedImageQuality));
}

void ExperienceModeHandler::updateProperty(QString value)
{
    // The comparison is case-sensitive: "adjustimagequality" ends in the error line.
    if (value == QLatin1String(kFixedImageQuality) || value == QLatin1String(kAdjustImageQuality) ||
        value == QLatin1String(kAdjustBandwidth)) {
        UserProperties::set<QString>(row().key, value, Utilities::IProperty::USER_INTERACTION);
        return;
    }
    LOG_ERROR("ExperienceModeHandler::updateProperty - invalid experience mode " << value.toStdString());
}

bool ExperienceModeHandler::doesAnySessionSupportExperienceModeAdjustments() const
{
    const std::vector<IReceiverSession*> connected = connectedSessionsOf(director());
    if (connected.empty()) {
        // Before a connection nothing is known to rule the mode out. This alone does not enable
        // the control, since applyEnable also asks for a lossy session: an unconnected lossy
        // session enables it, an empty list does not.
        return true;
    }
    for (IReceiverSession* session : connected) {
        if (session->isExperienceModeSupported()) {
            return true;
        }
    }
    return false;
}

void ExperienceModeHandler::applyDomain(QString value)
{
    // A lossless codec has no quality to adjust.
    applyToEachSession(handlerName(), director().getSessions(), [&value](IReceiverSession& session) {
        // With "AdjustImageQuality" and two sessions, the lossy one gets that mode and the
        // lossless one "FixedImageQuality"; the stored setting keeps the user's choice.
        session.setExperienceMode(session.isCodecLossless() ? QString::fromLatin1(kFixedImageQuality) : value);
    });
}

void ExperienceModeHandler::applyEnable(bool enabled)
{
    // A failed condition is passed on as false and so disables the control, whereas the minimum
    // handlers skip their step when the experience is locked or no session is lossy.
    TableHandlerString::applyEnable(enabled && HandlerControls::flag("Experience.IsMutable") &&
                                    anySessionLossy(director()) && doesAnySessionSupportExperienceModeAdjustments());
}

ExperienceMinImageQualityHandler::ExperienceMinImageQualityHandler(IUiDirector& director)
    : TableHandlerInt(director, NUMBER)
{
}

void ExperienceMinImageQualityHandler::updateProperty(int value)
{
    // With a codec quality of 70, an entered 80 becomes 70 in the spin box and in the setting,
    // while 60 is stored as entered. The repeated call with 70 does not clamp again, because 70 is
    // not above 70.
    const int quality = UserProperties::get<int>("ImageCodec.Quality");
    if (quality < value) {
        // The spin box's own change to the clamped value comes back here and is written too.
        updateUi(quality);
        value = quality;
    }
    UserProperties::set<int>(row().key, value, Utilities::IProperty::USER_INTERACTION);
}

void ExperienceMinImageQualityHandler::slotEnableUi(bool)
{
    // The check box state passed in is ignored; the stored lock of this row goes into the enable
    // step, and applyEnable then works out the result from the current settings.
    enableUi(HandlerControls::flag(row().mutabilityKey));
}

void ExperienceMinImageQualityHandler::applyDomain(int value)
{
    applyToEachSession(handlerName(), director().getSessions(),
                       [value](IReceiverSession& session) { session.setMinimumImageQuality(value); });
}

void ExperienceMinImageQualityHandler::applyEnable(bool)
{
    const std::optional<bool> enabled = minimumControlState(director());
    // The spin box and its label are switched here only when offerToPanel returns false; without a
    // value neither is touched.
    if (enabled && !offerToPanel(true, *enabled)) {
        HandlerControls::enableNamed(director(), {"minimumImageQualitySpinBox", "minimumImageQualityTextLabel"},
                                     *enabled);
    }
}

ExperienceMinUpdateRateHandler::ExperienceMinUpdateRateHandler(IUiDirector& director)
    : TableHandlerInt(director, NUMBER)
{
}

void ExperienceMinUpdateRateHandler::slotEnableUi(bool)
{
    enableUi(HandlerControls::flag(row().mutabilityKey));
}

// The rate is passed on as it is: unlike the minimum image quality, it is not clamped against
// another setting in this class.
void ExperienceMinUpdateRateHandler::applyDomain(int value)
{
    applyToEachSession(handlerName(), director().getSessions(),
                       [value](IReceiverSession& session) { session.setMinimumUpdateRate(value); });
}

void ExperienceMinUpdateRateHandler::applyEnable(bool)
{
    const std::optional<bool> enabled = minimumControlState(director());
    if (enabled && !offerToPanel(true, *enabled)) {
        HandlerControls::enableNamed(director(), {"targetUpdateRateSpinBox", "targetUpdateRateTextLabel"}, *enabled);
    }
}

ImageCodecIsMutableHandler::ImageCodecIsMutableHandler(IUiDirector& director) : TableHandlerBool(director, NUMBER) {}

void ImageCodecIsMutableHandler::slotEnableUi(bool)
{
    enableUi(HandlerControls::flag(row().mutabilitySyncKey()));
}

void ImageCodecIsMutableHandler::applyEnable(bool)
{
    TableHandlerBool::applyEnable(HandlerControls::flag(row().mutabilitySyncKey()));
}

void ImageCodecQualityHandler::updateProperty(int value)
{
    UserProperties::set<int>(row().key, value, Utilities::IProperty::USER_INTERACTION);
    // Keeps the minimum at or below the codec quality. With a minimum of 60, lowering the quality
    // to 40 stores 40 for both; raising it to 80 afterwards leaves the minimum at 40.
    if (UserProperties::get<int>("Experience.MinImageQuality") > value) {
        UserProperties::set<int>("Experience.MinImageQuality", value, Utilities::IProperty::USER_INTERACTION);
    }
}

void ImageCodecQualityHandler::applyDomain(int value)
{
    LOG_DEBUG("ImageCodecQualityHandler::updateDomain - try to set image quality to " << value);
    // A session that is not connected yet is skipped; it gets the quality from the {49, P} step
    // that reapplicationSteps lists for SessionConnected.
    applyToEachSession(handlerName(), connectedSessionsOf(director()), [value](IReceiverSession& session) {
        LOG_DEBUG("  call slotSetCodecQuality for ImageCodec.Quality property");
        session.slotSetCodecQuality(value);
    });
}

void ImageCodecQualityHandler::applyEnable(bool enabled)
{
    // Row 49 has no enableGroup in the table, so the group switch is checked here.
    TableHandlerInt::applyEnable(enabled && HandlerControls::flag("ImageCodec.IsMutable"));
}

void ImageCodecIsBoostEnabledHandler::applyDomain(bool value)
{
    applyToEachSession(handlerName(), connectedSessionsOf(director()),
                       [value](IReceiverSession& session) { session.slotSetQualityBoost(value); });
}

int MaxImageUpdateRequestsHandler::validatePropertyValue(int value)
{
    if (value >= 1) {
        return value;
    }
    const int fallback = UserProperties::getDefaultValue<int>(row().key);
    LOG_ERROR("MaxImageUpdateRequestsHandler::updateProperty: invalid value specified: " << value);
    LOG_ERROR("    using default value of " << fallback);
    UserProperties::set<int>(row().key, fallback, Utilities::IProperty::DEFAULT);
    // The sessions get the stored count at once. A count that is still not valid (a refused write
    // or a broken default) is not applied again, so the correction cannot feed itself.
    const int stored = UserProperties::get<int>(row().key);
    if (stored >= 1) {
        applyValue(stored);
    }
    return fallback;
}

void MaxImageUpdateRequestsHandler::applyDomain(int value)
{
    // A different result means the count was replaced. Any valid stored count has by then been
    // applied by the nested applyValue, so going on would only hand the sessions the rejected
    // number.
    if (validatePropertyValue(value) != value) {
        return;
    }
    applyToEachSession(handlerName(), connectedSessionsOf(director()),
                       [value](IReceiverSession& session) { session.setMaxImageUpdateRequests(value); });
}

} // namespace Receiver
