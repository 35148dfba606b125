#pragma once

#include "IDomainSettings.h"

#include "receiver/ui/controlpanel/ControlForm.h"

#include <QPointer>

// The options-window domain of the settings service over the control panel. The control panel may
// go first: the guarded pointer then reads null, page requests are ignored and widget() is null.
// No administrator settings, QML or diagnostics on this host. UI thread only.
class ReceiverSettingsWindowWrapper : public IDomainSettings {
public:
    explicit ReceiverSettingsWindowWrapper(QPointer<ControlForm> controlPanel);

    void addPage(QString caption, QWidget* widget) override;
    void removePage(QString caption, QWidget* widget) override;
    bool isAdmin() override;
    bool supportsQML() override;
    std::shared_ptr<IDomainDiagnostics> diagnostics() override;
    QWidget* widget() override;

private:
    QPointer<ControlForm> m_controlPanel;
};
