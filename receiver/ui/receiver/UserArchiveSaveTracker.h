#pragma once

#include "Properties/IPropertyChangeTracker.h"

#include <QSettings>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

// Writes its property's value to the user's settings archive the moment it changes. Installed on
// every saved setting; the id SAVE_TRACKER_ID is how the filters tell a saved setting apart.
//
// Each write reaches the file before propertyChanged returns, so a change survives a crash and
// writes from different QSettings objects cannot overtake each other.
//
// Threads: runs on the thread that changed the property (the property serialises its changes, so
// one tracker is never called on two threads at once). The tracker's own QSettings object is only
// ever used on the thread that created it; a change made on another thread writes through a
// short-lived QSettings object of that thread (Qt allows separate objects on one store in
// different threads, never one object on several). Failures of the store are logged once per
// tracker at ERROR and not reported to the caller, who cannot act on them.
class UserArchiveSaveTracker : public IPropertyChangeTracker {
public:
    UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                           const std::string& propertyName);

    void propertyChanged(const std::string& value) override;
    void propertyMutableChanged(bool) override {}
    std::string id() const override;

private:
    void write(QSettings& settings, const std::string& value);

    QString m_organisation;
    QString m_application;
    QString m_propertyName;
    std::unique_ptr<QSettings> m_settings;
    QString m_keyPrefix;
    std::atomic<bool> m_failureReported{false};
};
