/*
 * Turns loosely formatted Base64 into DER bytes and passes them to the platform panel, refusing
 * input that yields no bytes.
 */
#include "MacCertificateDialogHelper.h"

#include "platform/CertificatePanel/CertificatePanel.h"

#include <QByteArray>

namespace {

bool isBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

} // namespace

bool MacCertificateDialogHelper::showCertificatePanel(const QString& text)
{
    QByteArray filtered;
    // Characters outside Latin-1 become '?' here, which the filter then drops together with line
    // breaks.
    for (char c : text.toLatin1()) {
        if (isBase64Character(c)) {
            filtered.append(c);
        }
    }
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(filtered, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, so the length needs its own test.
    if (!decoded || decoded.decoded.isEmpty()) {
        return false;
    }
    return Platform::showCertificatePanel(decoded.decoded);
}
