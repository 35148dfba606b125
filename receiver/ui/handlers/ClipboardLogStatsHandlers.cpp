#include "ReceiverHandlers.h"
#include "SessionSteps.h"

#include "receiver/director/contract/IUiDirector.h"
#include "receiver/session/ClipboardSession.h"
#include "receiver/session/IReceiverSession.h"
#include "receiver/view/DisplayView.h"

#include <QAbstractButton>

namespace Receiver {

namespace {

// The three file settings follow the file-logging check box.
void enableWhileFileLogging(IUiDirector& director, std::initializer_list<const char*> names, bool enabled)
{
    auto* fileLogging = qobject_cast<QAbstractButton*>(HandlerControls::named(director, "fileLoggingCheckBox"));
    if (fileLogging != nullptr && fileLogging->isChecked()) {
        HandlerControls::enableNamed(director, names, enabled);
    }
}

} // namespace

void ClipboardIsMutableHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(director(), {"enableClipboardCheckBox"}, enabled && ClipboardSession::isSupported());
}

void ClipboardIsEnabledHandler::enableUi(bool enabled)
{
    if (!ClipboardSession::isSupported()) {
        applyEnable(false);
        report(HandlerAction::Enable, enabled);
        return;
    }
    TableHandlerBool::enableUi(enabled);
}

void ClipboardIsEnabledHandler::applyDomain(bool value)
{
    applyToEachSession(handlerName(), director().getSessions(), [value](IReceiverSession& session) {
        session.withClipboardSession([value](ClipboardSession& clipboard) { clipboard.setEnable(value); });
    });
}

void ClipboardIsEnabledHandler::showUi(bool value)
{
    TableHandlerBool::showUi(value && ClipboardSession::isSupported());
}

void ClipboardFilterStringHandler::applyDomain(QString value)
{
    const std::string filter = value.toStdString();
    applyToEachSession(handlerName(), director().getSessions(), [&filter](IReceiverSession& session) {
        session.withClipboardSession(
            [&filter](ClipboardSession& clipboard) { clipboard.setFormatFilterString(filter); });
    });
}

void LogIsMutableHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled)) {
        return;
    }
    HandlerControls::enableNamed(director(), {"fileLoggingCheckBox", "restoreLoggingDefaultsPushButton"}, enabled);
    enableWhileFileLogging(director(), {"logLevelTextLabel", "logLevelCheckBox"}, enabled);
}

void LogIsFileLoggerEnabledHandler::showUi(bool value)
{
    TableHandlerBool::showUi(value);
    HandlerControls::enableNamed(director(),
                                 {"logFileTextLabel", "logFileLineEdit", "fileSizeSpinTextLabel", "logfileSizeSpinBox",
                                  "logLevelTextLabel", "logLevelCheckBox"},
                                 value);
}

void LogFilenameHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled)) {
        return;
    }
    enableWhileFileLogging(director(), {"logFileTextLabel", "logFileLineEdit"}, enabled);
}

void LogMaxFileSizeHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled)) {
        return;
    }
    enableWhileFileLogging(director(), {"fileSizeSpinTextLabel", "logfileSizeSpinBox"}, enabled);
}

void LogLevelHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled)) {
        return;
    }
    enableWhileFileLogging(director(), {"logLevelTextLabel", "logLevelCheckBox"}, enabled);
}

void StatsIsMutableHandler::applyEnable(bool enabled)
{
    HandlerControls::enableNamed(
        director(),
        {"colorizerCheckBox", "lbBandwidthReceived", "lbBwReceivedValue", "lbFramebufferUpdates", "lbFbUpdatesValue"},
        enabled);
}

void StatsIsColorizerEnabledHandler::applyDomain(bool value)
{
    for (DisplayView* view : director().getActiveDisplayViews()) {
        view->enableColorizer(value);
    }
}

void StatsIsColorizerEnabledHandler::applyEnable(bool enabled)
{
    if (offerToPanel(true, enabled)) {
        return;
    }
    if (QWidget* colorizer = control()) {
        colorizer->setEnabled(enabled);
        colorizer->setVisible(enabled);
    }
}

} // namespace Receiver
