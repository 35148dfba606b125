#include "UserArchiveSaveTracker.h"

#include "Properties/PropertyFilters.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

#include <QThread>

#include <chrono>
#include <sstream>

UserArchiveSaveTracker::UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                                               const std::string& propertyName)
    : m_organisation(QString::fromStdString(organisation)), m_application(QString::fromStdString(application)),
      m_propertyName(QString::fromStdString(propertyName)),
      m_settings(std::make_unique<QSettings>(QSettings::UserScope, m_organisation, m_application))
{
}

std::string UserArchiveSaveTracker::id() const
{
    return SAVE_TRACKER_ID;
}

void UserArchiveSaveTracker::propertyChanged(const std::string& value)
{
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
