#pragma once

#include "Properties/PropertyParser.h"

#include <QSettings>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// The reader of the user's settings archive (QSettings, user scope): one entry per top-level key,
// its value as text, applied with the source ARCHIVE. Kept open after the entries are drained so
// that start-up can remove stale keys with removeProperties.
//
// A store that cannot be read, or that Qt reports as malformed, yields no entries (the defaults
// stand) and is logged at ERROR; a malformed file is first copied beside itself with the suffix
// ".corrupt", because the first later write would replace it with only what Qt could read.
//
// Built, drained and used by one thread (the main thread at start-up).
class UserArchiveParser : public PropertyParser {
public:
    UserArchiveParser(const std::string& organisation, const std::string& application);

    Utilities::IProperty::Source source() const override { return Utilities::IProperty::ARCHIVE; }

    void loadProperties();
    // Deletes every listed key the archive holds; other names are passed over.
    virtual void removeProperties(const std::vector<std::string>& names);

    QString fileName() const { return m_settings->fileName(); }

private:
    bool isReadable();

    std::unique_ptr<QSettings> m_settings;
    QString m_group;
};
