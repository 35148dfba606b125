#include "UserArchiveSaveTracker.h"

#include "Properties/PropertyFilters.h"

#include "utilities/CxxConvert.h"
#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

#include <QThread>

#include <chrono>
#include <sstream>
#include <utility>

UserArchiveSaveTracker::UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                                               const std::string& propertyName, SourceOfChange sourceOfChange)
    : m_organisation(QString::fromStdString(organisation)), m_application(QString::fromStdString(application)),
      m_propertyName(QString::fromStdString(propertyName)),
      m_settings(std::make_unique<QSettings>(QSettings::UserScope, m_organisation, m_application)),
      m_sourceOfChange(std::move(sourceOfChange))
{
}

bool UserArchiveSaveTracker::isKeptAcrossRuns(Utilities::IProperty::Source source)
{
    // A one-off value on the command line (a log level for one run, say) or what a configuration or
    // connection file brings is not what the user chose to keep; the archive is not a copy of them.
    return source != Utilities::IProperty::COMMANDLINE && source != Utilities::IProperty::USER_CONFIG &&
           source != Utilities::IProperty::ADMIN_CONFIG && source != Utilities::IProperty::ARCHIVE;
}

std::string UserArchiveSaveTracker::id() const
{
    return SAVE_TRACKER_ID;
}

void UserArchiveSaveTracker::propertyChanged(const std::string& value)
{
    if (m_sourceOfChange) {
        const Utilities::IProperty::Source source = m_sourceOfChange();
        if (!isKeptAcrossRuns(source)) {
            LOG_DEBUG(m_propertyName.toStdString()
                      << " changed from the source " << Cxx::getParser<Utilities::IProperty::Source>().toString(source)
                      << "; this run's value is not saved to the users archive");
            return;
        }
    }
    // A QSettings object is a QObject that syncs itself later from its own thread's event loop, so
    // it must not be touched from any other thread.
    if (QThread::currentThread() == m_settings->thread()) {
        write(*m_settings, value);
        return;
    }
    QSettings settings(QSettings::UserScope, m_organisation, m_application);
    write(settings, value);
}

void UserArchiveSaveTracker::write(QSettings& settings, const std::string& value)
{
    const auto start = std::chrono::steady_clock::now();
    settings.setValue(m_keyPrefix + m_propertyName, QVariant(QString::fromStdString(value)));
    settings.sync();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    if (settings.status() == QSettings::AccessError && !m_failureReported.exchange(true)) {
        LOG_ERROR("The user settings archive " << settings.fileName() << " cannot be written; changes of "
                                               << m_propertyName << " will not be kept");
    }
    if (g_logger.isEnabled(Utilities::Log::DEBUG)) {
        const std::string name = m_propertyName.toStdString();
        std::wostringstream line;
        line << L"DEBUG - ";
        Utilities::Log::appendNarrow(line, name);
        line << L" changed value to ";
        Utilities::Log::appendNarrow(line, Utilities::Log::maskIfSecret(name, value));
        line << L" was saved to the users archive ["
             << static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) / 1000000
             << L"ms]\n";
        g_logger.logMessage(line.str());
    }
}
