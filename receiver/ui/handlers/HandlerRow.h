#pragma once

#include <vector>

namespace Receiver {

// The value type of a setting handler, which also names its Qt base class.
enum class HandlerValueType { Bool, Int, String, WindowMode };

// How a handler shows its value in its control on the settings pages.
enum class ControlKind {
    None,               // no control of its own
    Check,              // check box or radio button: checked state
    Number,             // spin field or slider: value (divided by the row's scale)
    ComboIndex,         // combo box: current index
    ComboText,          // combo box: the item whose text equals the value, ignoring case
    VerificationPolicy, // combo box: "Accept", "Prompt", "Deny" as items 0, 1, 2
    ExperienceMode,     // check box: checked exactly for "AdjustImageQuality"
    Path,               // line edit: the path with native separators
    Text,               // line edit: the text
    Enable,             // a container that the mutability enables; no value shown
};

// One of the 56 UI-director setting handlers: its class, keys, getter, control and the signal of
// the control that reaches it, whether the initial sync applies the property (P) and the mutability
// (M), and whether its connections survive the director's deactivation. Empty texts mean none. A
// handler without a mutability key that still has M in its sync enables from its own key.
struct HandlerRow {
    int number;
    const char* className;
    HandlerValueType type;
    const char* key;
    const char* mutabilityKey;
    const char* getter;
    const char* control;
    ControlKind kind;
    const char* controlSignal;
    const char* handlerSlot;
    bool syncProperty;
    bool syncMutability;
    bool staysConnected = false;
    // A stored value is this many times the shown one (milliseconds shown as seconds).
    int scale = 1;
    // A second road to the handler: another control's signal to another slot.
    const char* extraControl = "";
    const char* extraSignal = "";
    const char* extraSlot = "";
    // Values a UI change may store: the smallest number, or the texts allowed (empty: any).
    int minimum = -2147483647 - 1;
    std::vector<const char*> allowed = {};
    // The mutability step acts only while this group switch is true (empty: always), and, when
    // set, only while no session of the director is connected.
    const char* enableGroup = "";
    bool enableOnlyWhileDisconnected = false;

    bool hasKey() const { return key[0] != '\0'; }
    bool hasMutabilityKey() const { return mutabilityKey[0] != '\0'; }
    bool hasControl() const { return control[0] != '\0'; }
    // The key whose value the M form of the sync hands to enableUi.
    const char* mutabilitySyncKey() const { return hasMutabilityKey() ? mutabilityKey : key; }
};

// The 56 rows in the order the director creates and connects them (the sync order is below).
const std::vector<HandlerRow>& handlerTable();
// The row of a handler number (1 to 56); throws std::out_of_range for any other.
const HandlerRow& handlerRow(int number);

// When the director applies current values again, and to which handlers.
enum class HandlerOccasion {
    SessionActivated,
    SessionDeactivated,
    SessionConnected,
    SessionReconnected,
    SessionDisconnected,
    UsbSessionCreated,
    ClipboardSessionCreated,
    SessionsSetUp,
};

// One step of a sync or re-application: the P form (the property's current value through the
// property steps) or the M form (enableUi with the mutability value) of one handler.
struct HandlerStep {
    enum Form { P, M };
    int number;
    Form form;
    bool operator==(const HandlerStep& other) const { return number == other.number && form == other.form; }
};

// The initial sync at activation, in its order, and the steps of each re-application occasion.
const std::vector<HandlerStep>& initialSyncSteps();
const std::vector<HandlerStep>& reapplicationSteps(HandlerOccasion occasion);

} // namespace Receiver
