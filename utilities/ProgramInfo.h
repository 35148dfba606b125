#pragma once

#include <QString>

namespace Utilities {

// The shared texts that name the program and its build. The version is "major.minor.build.revision"
// with the build identifier; the date code is the build date as "Mon D YYYY". The build numbers,
// identifier and date come from the build (CMake: TELVANE_VERSION_BUILD, TELVANE_VERSION_REVISION,
// TELVANE_BUILD_ID; the date honours SOURCE_DATE_EPOCH).
extern const char* const PROGRAM_NAME;
extern const char* const RECEIVER_VERSION;
extern const char* const SENDER_VERSION;
extern const char* const DATE_CODE;
extern const char* const COPYRIGHT;

// What the program is: product name, version texts, build date, copyright and born-on date, copied
// from the shared texts at construction and never changed. Any thread may read it.
class ProgramInfo {
public:
    ProgramInfo();
    virtual ~ProgramInfo();

    virtual QString getProductName() const { return m_productName; }
    virtual QString getReceiverVersion() const { return m_receiverVersion; }
    virtual QString getSenderVersion() const { return m_senderVersion; }
    virtual QString getDateCode() const { return m_dateCode; }
    virtual QString getCopyright() const { return m_copyright; }
    virtual QString getBornOnDate() const { return m_bornOnDate; }

private:
    const QString m_productName;
    const QString m_receiverVersion;
    const QString m_senderVersion;
    const QString m_dateCode;
    const QString m_copyright;
    const QString m_bornOnDate;
};

} // namespace Utilities
