/*
 * Holds the setting handlers and wires them in two directions: property changes reach them through
 * connectProperties, user input through connectSettingsPages. The constructor fills m_entries in
 * the order of the handler numbers, and lookups by number depend on that order. Both the initial
 * sync and the re-applications go through apply, which pushes a property's current value into a
 * handler without waiting for a change signal. Property connections are recorded in each entry so
 * that they can be cut and made again; page connections are not recorded and end with their widget
 * or handler.
 */
#include "SettingHandlers.h"

#include "ReceiverHandlers.h"

#include "receiver/ui/receiver/UserProperties.h"

#include "utilities/Log/LogStream.h"

#include <QWidget>

namespace Receiver {

namespace {

// Qt matches these signatures as text at run time, so the parameter type has to be spelled the
// same way, namespace included, in the signal and in both slots.
const char* const PROPERTY_SIGNAL = SIGNAL(signalModified(const Utilities::QProperty&));
const char* const PROPERTY_SLOT = SLOT(slotPropertyHandler(const Utilities::QProperty&));
const char* const MUTABILITY_SLOT = SLOT(slotIsMutablePropertyHandler(const Utilities::QProperty&));

// The table holds bare signatures, while the text-based connect expects the form that SIGNAL()
// produces, with a leading 2: "toggled(bool)" becomes "2toggled(bool)".
QByteArray signalText(const char* signature)
{
    return QByteArray("2") + signature;
}

// The counterpart of SLOT(), whose leading digit is 1: "slotEnableUi(bool)" becomes
// "1slotEnableUi(bool)".
QByteArray slotText(const char* signature)
{
    return QByteArray("1") + signature;
}

bool isAudioRow(int number)
{
    // The block from MicIsMutableHandler (13) to AudioQualityHandler (19). Both bounds have to
    // follow if the rows are renumbered.
    return number >= 13 && number <= 19;
}

} // namespace

// Stores handlers of different classes in one list by wrapping the calls that need the concrete
// type in lambdas. These capture a raw pointer, which stays valid because the same entry shares
// ownership of the handler. The handler lives on the heap, so it does not move when m_entries
// grows.
template <typename Handler> void SettingHandlers::add()
{
    auto handler = std::make_shared<Handler>(m_director);
    Handler* raw = handler.get();
    Entry entry;
    entry.row = &raw->row();
    entry.handler = handler;
    entry.applyProperty = [raw](const Utilities::QProperty& property) { raw->applyProperty(property); };
    entry.applyMutability = [raw](const Utilities::QProperty& property) { raw->applyMutability(property); };
    entry.setObserver = [raw](const HandlerObserver& observer) { raw->setObserver(observer); };
    m_entries.push_back(std::move(entry));
}

SettingHandlers::SettingHandlers(IUiDirector& director) : m_director(director)
{
    // Each call has to stand at the position given by its handler's number, because entry() takes
    // number n from index n - 1. NetworkTimeoutErrorHandler, number 25, is the 25th call; a line
    // inserted before it would make every later number find the wrong handler.
    add<SenderVerficiationEnabledhandler>();
    add<IsAlwaysPromptCredentialsEnabledHandler>();
    add<IsGlobalImageUpdateEnabledHandler>();
    add<IsReduceBandwidthHandler>();
    add<IsTavixSwiftlaneHandler>();
    add<IsMatchReceiverResolutionEnabledHandler>();
    add<IsDisplayPropertiesEnabledHandler>();
    add<AutoHideMenuAndDockHandler>();
    add<ExperienceIsMutableHandler>();
    add<ExperienceModeHandler>();
    add<ExperienceMinImageQualityHandler>();
    add<ExperienceMinUpdateRateHandler>();
    add<MicIsMutableHandler>();
    add<MicIsEnabledHandler>();
    add<AudioIsMutableHandler>();
    add<AudioIsEnabledHandler>();
    add<AudioIsInStereoHandler>();
    add<AudioIsFollowsFocusEnabledHandler>();
    add<AudioQualityHandler>();
    add<UsbIsMutableHandler>();
    add<UsbIsEnabledHandler>();
    add<UsbActiveSessionHandler>();
    add<NetworkDisconnectWarningGuiHandler>();
    add<NetworkTimeoutIsMutableHandler>();
    add<NetworkTimeoutErrorHandler>();
    add<NetworkTimeoutWarningHandler>();
    add<NetworkTimeoutDialogHandler>();
    add<HotkeysIsMutableHandler>();
    add<HotkeysSetupModeHandler>();
    add<HotkeysGameModeHandler>();
    add<HotkeysIsKeyRepeatEnabledHandler>();
    add<HotkeysIsSendFirstKeyInSequenceEnabledHandler>();
    add<HotkeysIsSendCtrlAltEndAsCtrlAltDeleteEnabledHandler>();
    add<HotkeysSetupModeSequenceHandler>();
    add<ClipboardIsMutableHandler>();
    add<ClipboardIsEnabledHandler>();
    add<ClipboardFilterStringHandler>();
    add<LogIsMutableHandler>();
    add<LogIsFileLoggerEnabledHandler>();
    add<LogFilenameHandler>();
    add<LogMaxFileSizeHandler>();
    add<LogLevelHandler>();
    add<StatsIsMutableHandler>();
    add<StatsIsColorizerEnabledHandler>();
    add<ScalingHandler>();
    add<WindowModeHandler>();
    add<SnapHandler>();
    add<ImageCodecIsMutableHandler>();
    add<ImageCodecQualityHandler>();
    add<ImageCodecIsBoostEnabledHandler>();
    add<MaxImageUpdateRequestsHandler>();
    add<ParentProcessIdHandler>();
    add<AuthenticatorIdHandler>();
    add<NetworkProxyEnabledHandler>();
    add<NetworkProxyAddressHandler>();
    add<NetworkProxyPortHandler>();
}

SettingHandlers::~SettingHandlers()
{
    // Handlers are held by shared pointers, so one that is also held elsewhere would outlive this
    // object and go on receiving changes. This cuts the recorded connections of every row,
    // including those marked staysConnected.
    for (Entry& entry : m_entries) {
        for (const auto& connection : entry.connections) {
            QObject::disconnect(connection);
        }
    }
}

const SettingHandlers::Entry& SettingHandlers::entry(int number) const
{
    // Number 1 is at index 0. A number outside the list makes at() throw std::out_of_range; 0
    // becomes a huge unsigned index and throws as well.
    return m_entries.at(static_cast<std::size_t>(number - 1));
}

QObject* SettingHandlers::handler(int number) const
{
    // Tested before entry() is called, so that an unknown number gives null here and not an
    // exception.
    if (number < 1 || number > static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    return entry(number).handler.get();
}

QObject* SettingHandlers::handler(const QString& getter) const
{
    for (const Entry& entry : m_entries) {
        // Rows without a getter are left out, so an empty argument does not match the first of
        // them.
        if (entry.row->getter[0] != '\0' && getter == QLatin1String(entry.row->getter)) {
            return entry.handler.get();
        }
    }
    return nullptr;
}

void SettingHandlers::setObserver(const HandlerObserver& observer)
{
    for (Entry& entry : m_entries) {
        entry.setObserver(observer);
    }
}

void SettingHandlers::connectProperties()
{
    for (Entry& entry : m_entries) {
        // Cutting the old connections first keeps a second call from making a handler run twice
        // for each change. It also covers the rows that disconnectProperties left connected.
        for (const auto& connection : entry.connections) {
            QObject::disconnect(connection);
        }
        entry.connections.clear();
        const HandlerRow& row = *entry.row;
        const auto link = [&](const char* key, const char* slot) {
            Utilities::QProperty* property = UserProperties::getPropertyObject(key);
            if (property == nullptr) {
                LOG_ERROR("SettingHandlers::connectProperties - " << row.className << ": no setting \"" << key
                                                                  << "\"; not connected");
                // Leaves only the lambda: the row's other key and the remaining rows are still
                // connected.
                return;
            }
            entry.connections.push_back(QObject::connect(property, PROPERTY_SIGNAL, entry.handler.get(), slot));
        };
        if (row.hasKey()) {
            link(row.key, PROPERTY_SLOT);
        }
        if (row.hasMutabilityKey()) {
            link(row.mutabilityKey, MUTABILITY_SLOT);
        }
    }
}

void SettingHandlers::disconnectProperties()
{
    for (Entry& entry : m_entries) {
        if (entry.row->staysConnected) {
            // The connections stay recorded in the entry, so a later connectProperties,
            // disconnectAllProperties or the destructor can still cut them.
            continue;
        }
        for (const auto& connection : entry.connections) {
            QObject::disconnect(connection);
        }
        entry.connections.clear();
    }
}

void SettingHandlers::disconnectAllProperties()
{
    for (Entry& entry : m_entries) {
        for (const auto& connection : entry.connections) {
            QObject::disconnect(connection);
        }
        entry.connections.clear();
    }
}

void SettingHandlers::apply(const HandlerStep& step)
{
    const Entry& target = entry(step.number);
    const HandlerRow& row = *target.row;
    const char* key = step.form == HandlerStep::P ? row.key : row.mutabilitySyncKey();
    // An empty key and an unknown setting both end up as null. Such a step is logged and skipped,
    // and the sync goes on with the next one.
    const Utilities::QProperty* property = key[0] != '\0' ? UserProperties::getPropertyObjectConst(key) : nullptr;
    if (property == nullptr) {
        LOG_ERROR("SettingHandlers::apply - " << row.className << ": no setting \"" << key << "\"; skipped");
        return;
    }
    if (step.form == HandlerStep::P) {
        target.applyProperty(*property);
    } else {
        target.applyMutability(*property);
    }
}

void SettingHandlers::applyInitialSync()
{
    for (const HandlerStep& step : initialSyncSteps()) {
        apply(step);
    }
}

void SettingHandlers::reapply(HandlerOccasion occasion)
{
    for (const HandlerStep& step : reapplicationSteps(occasion)) {
        apply(step);
    }
}

void SettingHandlers::connectSettingsPages(QWidget* optionsWidget, bool withAudio)
{
    if (optionsWidget == nullptr) {
        return;
    }
    const auto link = [&](const HandlerRow& row, QObject* handler, const char* control, const char* signal,
                          const char* slot) {
        auto* widget = optionsWidget->findChild<QWidget*>(QString::fromLatin1(control));
        // The null test comes first, so connect is not reached without a widget. A signature in
        // the table that does not fit makes connect return a false connection, so a misspelling
        // appears as this log line and not as a build error.
        if (widget == nullptr || !QObject::connect(widget, signalText(signal), handler, slotText(slot))) {
            LOG_ERROR("SettingHandlers::connectSettingsPages - " << row.className << ": cannot connect " << control
                                                                 << " " << signal);
        }
    };
    for (const Entry& entry : m_entries) {
        const HandlerRow& row = *entry.row;
        // Leaves out only the widget links of rows 13 to 19; their property connections and sync
        // steps do not depend on withAudio.
        if (!withAudio && isAudioRow(row.number)) {
            continue;
        }
        // A control without a signal is one the handler can show or enable but gets no input from
        // by this road.
        if (row.hasControl() && row.controlSignal[0] != '\0') {
            link(row, entry.handler.get(), row.control, row.controlSignal, row.handlerSlot);
        }
        if (row.extraControl[0] != '\0') {
            link(row, entry.handler.get(), row.extraControl, row.extraSignal, row.extraSlot);
        }
    }
    // The adaptive check box also enables the two rows it governs.
    for (int number : {ExperienceMinImageQualityHandler::NUMBER, ExperienceMinUpdateRateHandler::NUMBER}) {
        // Comes on top of the rows' own links made above. Toggling the box calls slotEnableUi
        // directly, without a property change in between.
        link(*entry(number).row, entry(number).handler.get(), "adjustImageQualityCheckBox", "toggled(bool)",
             "slotEnableUi(bool)");
    }
}

} // namespace Receiver
