#pragma once

#include "Properties/IPropertyChangeTracker.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <string>

// Writes its property's value to the user's settings archive the moment it changes. Installed on
// every saved setting; the id SAVE_TRACKER_ID is how the filters tell a saved setting apart.
//
// Threads: runs on the thread that changed the property, through a QSettings object of its own
// (Qt allows separate objects on one store in different threads). Failures of the store are logged
// once per tracker at ERROR and not reported to the caller, who cannot act on them.
class UserArchiveSaveTracker : public IPropertyChangeTracker {
public:
    UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                           const std::string& propertyName);

    void propertyChanged(const std::string& value) override;
    void propertyMutableChanged(bool) override {}
    std::string id() const override;

private:
    QString m_propertyName;
    std::unique_ptr<QSettings> m_settings;
    QString m_keyPrefix;
    bool m_failureReported = false;
};
