#include "UserArchiveSaveTracker.h"

#include "Properties/PropertyFilters.h"

#include "utilities/Log/LogStream.h"
#include "utilities/Log/SecretMask.h"

#include <chrono>
#include <sstream>

UserArchiveSaveTracker::UserArchiveSaveTracker(const std::string& organisation, const std::string& application,
                                               const std::string& propertyName)
    : m_propertyName(QString::fromStdString(propertyName)),
      m_settings(std::make_unique<QSettings>(QSettings::UserScope, QString::fromStdString(organisation),
                                             QString::fromStdString(application)))
{
}

std::string UserArchiveSaveTracker::id() const
{
    return SAVE_TRACKER_ID;
}

void UserArchiveSaveTracker::propertyChanged(const std::string& value)
{
    const auto start = std::chrono::steady_clock::now();
    m_settings->setValue(m_keyPrefix + m_propertyName, QVariant(QString::fromStdString(value)));
    const auto elapsed = std::chrono::steady_clock::now() - start;

    if (m_settings->status() == QSettings::AccessError && !m_failureReported) {
        m_failureReported = true;
        LOG_ERROR("The user settings archive " << m_settings->fileName() << " cannot be written; changes of "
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
