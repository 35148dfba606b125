/*
 * Holds the program's texts as constant C strings and copies them into QString members when a
 * ProgramInfo is made. A build may define the three macros beforehand; otherwise the defaults here
 * apply.
 */
#include "ProgramInfo.h"

#ifndef TELVANE_VERSION_TEXT
#define TELVANE_VERSION_TEXT "20.4.0.0"
#endif
#ifndef TELVANE_BUILD_ID
#define TELVANE_BUILD_ID "dev"
#endif
#ifndef TELVANE_BUILD_DATE
#define TELVANE_BUILD_DATE "Jan 1 1970"
#endif

#define TELVANE_VERSION_LINE "Version: " TELVANE_VERSION_TEXT " (" TELVANE_BUILD_ID ")"

namespace Utilities {

const char* const PROGRAM_NAME = "Tavix Arvenic Farlume";
const char* const RECEIVER_VERSION = TELVANE_VERSION_LINE;
const char* const SENDER_VERSION = TELVANE_VERSION_LINE;
const char* const DATE_CODE = TELVANE_BUILD_DATE;
const char* const COPYRIGHT = "\u00a9 Tavix. All rights reserved.\n"
                              "This product includes software of the Qt project, ZeroC Ice, Boost and FFmpeg, "
                              "each under its own licence.";

// The pointers are initialised with constants, so even a static ProgramInfo in another source
// finds them set.
ProgramInfo::ProgramInfo()
    : m_productName(QString::fromUtf8(PROGRAM_NAME)), m_receiverVersion(QString::fromUtf8(RECEIVER_VERSION)),
      m_senderVersion(QString::fromUtf8(SENDER_VERSION)), m_dateCode(QString::fromUtf8(DATE_CODE)),
      m_copyright(QString::fromUtf8(COPYRIGHT)), m_bornOnDate(QStringLiteral("2019.1101"))
{
}

ProgramInfo::~ProgramInfo() = default;

} // namespace Utilities
