#include "UserArchiveParser.h"

#include "utilities/Log/LogStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

UserArchiveParser::UserArchiveParser(const std::string& organisation, const std::string& application)
    : m_settings(std::make_unique<QSettings>(QSettings::UserScope, QString::fromStdString(organisation),
                                             QString::fromStdString(application)))
{
    // The organisation's folder also holds the known-senders store, which is used only while
    // nobody else can write to its folder; Qt would make the folder with the process's umask
    // (0775 under the common 002), and the store would then be refused for good.
    const QString folder = QFileInfo(m_settings->fileName()).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        ::mkdir(QFile::encodeName(folder).constData(), 0700);
    }
    loadProperties();
}

bool UserArchiveParser::isReadable()
{
    // Qt reads the store lazily, so the status means something only after a first access.
    m_settings->childKeys();
    switch (m_settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::AccessError:
        LOG_ERROR("The user settings archive " << m_settings->fileName()
                                               << " cannot be read; settings keep their defaults");
        return false;
    case QSettings::FormatError:
        break;
    }
    const QString backup = m_settings->fileName() + ".corrupt";
    QFile::remove(backup);
    const bool copied = QFile::copy(m_settings->fileName(), backup);
    LOG_ERROR("The user settings archive " << m_settings->fileName() << " is malformed; settings keep their defaults"
                                           << (copied ? ", the file was kept as " : ", and it could not be kept as ")
                                           << backup);
    return false;
}

void UserArchiveParser::loadProperties()
{
    if (!isReadable()) {
        return;
    }
    m_settings->beginGroup(m_group);
    for (const QString& key : m_settings->childKeys()) {
        const std::string name = key.trimmed().toStdString();
        if (name.empty()) {
            // Qt turns a line of "=" alone into an empty key; no setting can have that name.
            LOG_WARN("Ignoring a key without a name in the user settings archive " << m_settings->fileName());
            continue;
        }
        addParsedProperty(ParseEntry{name, m_settings->value(key, QString()).toString().toStdString()});
    }
    m_settings->endGroup();
}

void UserArchiveParser::removeProperties(const std::vector<std::string>& names)
{
    for (const auto& name : names) {
        const QString key = QString::fromStdString(name);
        if (m_settings->contains(key)) {
            m_settings->remove(key);
        }
    }
}
