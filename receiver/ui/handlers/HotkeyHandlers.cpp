/*
 * Carries the hotkey settings into the input systems and display views the director lists at the
 * moment of the call. The setup-mode sequence takes a longer path: resolve chooses between the
 * given text, the default and nothing, and both the registering and the showing step call it. The
 * two agree as long as the mutability flags do not change between the calls.
 */
#include "ReceiverHandlers.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/input/QuasiSequence.h"
#include "receiver/input/SystemKeySequenceControl.h"
#include "receiver/ui/receiver/UserProperties.h"
#include "receiver/view/DisplayView.h"

#include "utilities/Log/LogStream.h"

#include <QLineEdit>

namespace Receiver {

namespace {

// Removal goes by id alone, so a sequence has to be removed under the id it was added with.
const int SETUP_MODE_SEQUENCE = 0;
const int CTRL_ALT_END_SEQUENCE = 1;
const int ALT_CTRL_END_SEQUENCE = 2;
const int SEQUENCE_RESET_ERROR = 18;
const int SEQUENCE_DISABLED_ERROR = 19;

} // namespace

void HotkeysGameModeHandler::applyDomain(bool value)
{
    for (DisplayView* view : director().getActiveDisplayViews()) {
        view->enableHotkeysGameMode(value);
    }
}

void HotkeysIsKeyRepeatEnabledHandler::applyDomain(bool value)
{
    for (SpecialKeySequenceControl* input : director().getInputSystems()) {
        if (value) {
            input->enableKeyRepeatForSpecialSequences();
        } else {
            input->disableKeyRepeatForSpecialSequences();
        }
    }
}

void HotkeysIsSendFirstKeyInSequenceEnabledHandler::applyDomain(bool value)
{
    for (SpecialKeySequenceControl* input : director().getInputSystems()) {
        if (value) {
            input->enableFirstKeyPassthroughForSpecialSequences();
        } else {
            input->disableFirstKeyPassthroughForSpecialSequences();
        }
    }
}

void HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler::applyDomain(bool value)
{
    for (SpecialKeySequenceControl* input : director().getInputSystems()) {
        if (value) {
            // The two texts differ only in whether Ctrl or Alt goes down first. Each has its own
            // id, so the branch below can take both away again.
            input->addSpecialKeySequence(CTRL_ALT_END, CTRL_ALT_END_SEQUENCE);
            input->addSpecialKeySequence(ALT_CTRL_END, ALT_CTRL_END_SEQUENCE);
        } else {
            input->removeSpecialKeySequence(CTRL_ALT_END_SEQUENCE);
            input->removeSpecialKeySequence(ALT_CTRL_END_SEQUENCE);
        }
    }
}

bool HotkeysSetupModeSequenceHandler::isValid(const QString& sequence)
{
    // A result of 0 means the sequence is acceptable. A single step such as "Ctrl Down" falls
    // short of the minimum of 2 and is refused.
    return QuasiSequence::validateSequence(sequence, QString::fromLatin1(SEPARATOR), 2, 5) == 0;
}

// Sets both out-parameters on every path, so callers may read them whatever comes back.
QString HotkeysSetupModeSequenceHandler::resolve(const QString& sequence, bool& refused, bool& changeable)
{
    refused = !isValid(sequence);
    changeable = HandlerControls::flag("Hotkeys.IsMutable") && HandlerControls::flag(row().mutabilityKey);
    if (!refused) {
        return sequence;
    }
    if (!changeable) {
        // The empty text means that nothing usable is left; applyDomain still passes it on under
        // id 0 instead of skipping the call.
        return QString();
    }
    return UserProperties::getDefaultValue<QString>(row().key);
}

void HotkeysSetupModeSequenceHandler::applyDomain(QString value)
{
    bool refused = false;
    bool changeable = false;
    const std::string used = resolve(value, refused, changeable).toStdString();
    for (SpecialKeySequenceControl* input : director().getInputSystems()) {
        input->addSpecialKeySequence(used, SETUP_MODE_SEQUENCE);
    }
}

// A refusal is reported here and not in applyDomain, which resolves the same value but ignores
// both flags.
void HotkeysSetupModeSequenceHandler::updateUi(QString value)
{
    bool refused = false;
    bool changeable = false;
    const QString used = resolve(value, refused, changeable);
    if (!refused) {
        TableHandlerString::updateUi(value);
        return;
    }
    if (changeable) {
        LOG_WARN("Invalid setup mode sequence: " << value.toStdString() << "\n    Using default sequence");
        director().raiseUserError(SEQUENCE_RESET_ERROR);
        TableHandlerString::updateUi(used);
        return;
    }
    LOG_ERROR("Invalid setup mode sequence: " << value.toStdString() << "\n    Setup mode inaccessible via hotkey");
    director().raiseUserError(SEQUENCE_DISABLED_ERROR);
    // Shows the refused text itself, since the resolved one is empty in this case.
    TableHandlerString::updateUi(value);
}

void HotkeysSetupModeSequenceHandler::updateProperty(QString value)
{
    LOG_DEBUG("in updateProperty with setupModeSequence: " << value.toStdString());
    // Stores the text as entered; the check comes when the value is applied and shown.
    UserProperties::set<QString>(row().key, value, Utilities::IProperty::USER_INTERACTION);
}

void HotkeysSetupModeSequenceHandler::applyEnable(bool enabled)
{
    // A true result ends the step here and leaves the three widgets below untouched.
    if (offerToPanel(true, enabled)) {
        return;
    }
    // The field only shows the sequence; the two buttons beside it change it.
    HandlerControls::enableNamed(director(), {"quasiModeLineEdit"}, false);
    HandlerControls::enableNamed(director(), {"createQuasiSequencePushButton", "quasiDefaultPushButton"}, enabled);
}

} // namespace Receiver
