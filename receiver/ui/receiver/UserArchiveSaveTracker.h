#pragma once

#include "Properties/IProperty.h"
#include "Properties/IPropertyChangeTracker.h"

#include <QSettings>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

// Writes its property's value to the user's settings archive the moment it changes. Installed on
// every saved setting; the id SAVE_TRACKER_ID is how the filters tell a saved setting apart.
//
// Only the user's own choices persist: a value that the command line, a property file or a
// connection file gave this run is not written, so that the next run starts from what the user
// chose. The tracker learns the source of a change from its property's current source, which the
// property has already set when it calls its trackers.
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
    using SourceOfChange = std::function<Utilities::IProperty::Source()>;

    // sourceOfChange gives the source of the change being told (the property's current source);
    // without it every change is written.
    UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                           const std::string& propertyName, SourceOfChange sourceOfChange = nullptr);

    // False for the sources that supply a value for one run only.
    static bool isKeptAcrossRuns(Utilities::IProperty::Source source);

    void propertyChanged(const std::string& value) override;
    void propertyMutableChanged(bool) override {}
    std::string id() const override;

private:
    void write(QSettings& settings, const std::string& value);

    QString m_organisation;
    QString m_application;
    QString m_propertyName;
    std::unique_ptr<QSettings> m_settings;
    SourceOfChange m_sourceOfChange;
    QString m_keyPrefix;
    std::atomic<bool> m_failureReported{false};
};
