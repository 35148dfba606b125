/*
 * Decides whether a sender's certificate chain is accepted and remembers the answer per host.
 * validateCert drives it: the checks write findings into the chain, an earlier decision for a
 * matching chain is looked up, and what is left is accepted, or put to the prompt and then cached
 * or saved. Two maps hold the decisions, one for this run and one loaded from and written to the
 * settings file; both are keyed by host and guarded by the same lock. The constructor must open
 * the settings before it loads from them, and a null m_settings afterwards means that decisions
 * stay in memory. The checks must run before the lookup, because the findings are part of what is
 * compared.
 */
#include "CertificateStore.h"

#include "SecuritySettings.h"

#include "platform/Trust/Trust.h"

#include "utilities/Cxx.h"
#include "utilities/CxxConvert.h"
#include "utilities/Exception.h"
#include "utilities/Log/LogStream.h"

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Security {

namespace {

using Clock = std::chrono::system_clock;

// Cut to microseconds so that the value has the type of CertificateInfo::TimePoint whatever the
// tick of the system clock is on the platform.
CertificateInfo::TimePoint now()
{
    return std::chrono::time_point_cast<std::chrono::microseconds>(Clock::now());
}

// The test is a plain function pointer, so a lambda passed here cannot capture anything. An empty
// chain gives false.
bool anyCertificate(const CertificateChain& chain, bool (*test)(const CertificateInfo&))
{
    return std::any_of(chain.certificates.begin(), chain.certificates.end(), test);
}

bool hasFatalFinding(const CertificateInfo& certificate)
{
    return certificate.fatalError != CertificateInfo::NoError;
}

// A limit of 0 is returned as it is and switches the length check off in checkCertificateChain.
unsigned int maxChainSize()
{
    unsigned int limit = 4;
    const std::string text = readSetting(kMaxChainSize, "4");
    if (!Cxx::Internal::fromString<unsigned int>()(limit, text)) {
        LOG_WARN("Network.CertificateVerification.MaxChainSize \"" << text
                                                                   << "\" is not a number; the limit of 4 applies");
        // The literal rather than limit, since the failed conversion may have written to that
        // variable.
        return 4;
    }
    return limit;
}

// Whether Qt can read the whole file as settings. Asked of a private copy: Qt keeps a file it
// has parsed in a process-wide cache, and a second QSettings over the same unchanged file takes
// the parsed keys from there and reports no error, so a malformed store refused by one store
// object would be read, as far as Qt got, by the next.
bool parsesAsSettings(const std::string& path)
{
    QFile original(QString::fromStdString(path));
    // A store that does not exist yet is no error: it is simply empty, and the first save creates
    // it.
    if (!original.exists()) {
        return true;
    }
    if (!original.open(QIODevice::ReadOnly)) {
        return false;
    }
    QTemporaryFile copy;
    // QSettings reads the copy by name through its own file handle, so the bytes must have left
    // this object's buffer first. The copy has to stay in scope until the check is done, because
    // QTemporaryFile deletes the file when it is destroyed.
    if (!copy.open() || copy.write(original.readAll()) < 0 || !copy.flush()) {
        return false;
    }
    QSettings check(copy.fileName(), QSettings::NativeFormat);
    // QSettings parses a section's keys only when they are first asked for, and only then
    // reports what it could not read.
    check.allKeys();
    return check.status() == QSettings::NoError;
}

} // namespace

// Looks at the list of findings only; a fatal finding is kept apart in fatalError and is not seen
// here.
bool CertificateInfo::hasError(CertificateErrors kind) const
{
    return std::find(errors.begin(), errors.end(), kind) != errors.end();
}

// Keeps a finding that two checks can both report from being listed twice.
void CertificateInfo::addErrorOnce(CertificateErrors kind)
{
    if (!hasError(kind)) {
        errors.push_back(kind);
    }
}

// No lock is taken here or in the two calls below, as no other thread can have the object yet. The
// verifier is tested first because the signature checks call it without a null test of their own.
CertificateStore::CertificateStore(const ISignatureVerifierPtr& verifier) : m_signatureVerifier(verifier)
{
    if (!m_signatureVerifier) {
        throw Utilities::Exception("Signature Verifier cannot be null.");
    }
    openSettings();
    loadSavedCerts();
}

// Leaves m_settings null on each refusal, which the loading and saving code takes as "memory
// only". The access check comes before anything opens the file, and the trial parse before the
// real QSettings object exists.
void CertificateStore::openSettings()
{
    std::string reason;
    if (!m_file.mayRead(reason)) {
        LOG_WARN("Known senders are not read: " << reason
                                                << "; no sender is known from earlier runs, and none is remembered");
        return;
    }
    if (!parsesAsSettings(m_file.path())) {
        LOG_WARN("Known senders are not read: the file "
                 << m_file.path() << " does not parse as a settings file; no sender is known from earlier runs, and "
                 << "none is remembered");
        return;
    }
    m_settings = std::make_unique<QSettings>(QString::fromStdString(m_file.path()), QSettings::NativeFormat);
    // The trial parse saw a copy; this forces the parse of the real file, so that an error shows
    // in status() now and not at some later read.
    m_settings->allKeys();
    if (m_settings->status() != QSettings::NoError) {
        LOG_WARN("Known senders are not read: the file "
                 << m_file.path() << " does not parse as a settings file; no sender is known from earlier runs, and "
                 << "none is remembered");
        m_settings.reset();
    }
}

// Needs a non-null m_settings, which both callers have tested. The file is checked again here
// because it may have changed since it was opened.
bool CertificateStore::syncSettings()
{
    std::string reason;
    if (!m_file.prepareForWriting(reason)) {
        LOG_WARN("Known senders are not written: " << reason);
        return false;
    }
    m_settings->sync();
    // After sync(), since the first write is what creates the file; restricting it earlier would
    // find nothing to restrict.
    m_file.restrictAccess();
    if (m_settings->status() != QSettings::NoError) {
        LOG_WARN("Known senders could not be written to " << m_file.path());
        return false;
    }
    return true;
}

// QSettings takes "/" as the group separator and treats "\" like it, so a raw one in a host would
// open a nested group. "%" is escaped as well, or a host that already contains "%2F" could not be
// told from one with a slash.
QString CertificateStore::groupName(const std::string& host)
{
    QString name;
    for (const QChar c : QString::fromStdString(host)) {
        if (c == '%' || c == '/' || c == '\\') {
            // The first "%" is literal and "%1" is the place marker: "/" is 0x2F, so "a/b" becomes
            // "a%2Fb". Two digits with zero fill give escapes of one length, and toUpper() gives
            // them one spelling.
            name += QString("%%1").arg(c.unicode(), 2, 16, QChar('0')).toUpper();
        } else {
            name += c;
        }
    }
    return name;
}

// Decodes any percent escape, not just the three that groupName writes: "%61b" gives "ab". Several
// group names can therefore lead to one host, which is why loadSavedCerts encodes the result again
// and compares.
std::string CertificateStore::hostOfGroup(const QString& group)
{
    return QByteArray::fromPercentEncoding(group.toUtf8()).toStdString();
}

// Fills m_savedChains and drops outdated entries from the file on the way. childGroups() returns a
// list of its own, so removing a group inside the loop does not disturb the iteration.
void CertificateStore::loadSavedCerts()
{
    if (!m_settings) {
        return;
    }
    bool removed = false;
    for (const QString& group : m_settings->childGroups()) {
        // Only the store's own spelling of a host: any other would be a second group of the same
        // host, and whichever Qt lists last would decide.
        if (groupName(hostOfGroup(group)) != group) {
            LOG_WARN("Known senders: the group " << group.toStdString()
                                                 << " is not the name this program writes for its host; it is ignored");
            continue;
        }
        m_settings->beginGroup(group);
        CertificateChain chain;
        chain.host = hostOfGroup(group);
        chain.remoteAddress = m_settings->value("RemoteAddress").toString().toStdString();
        chain.cipher = m_settings->value("Cipher").toString().toStdString();
        chain.incoming = m_settings->value("Incoming").toString().toStdString();
        for (const QString& certificateGroup : m_settings->childGroups()) {
            m_settings->beginGroup(certificateGroup);
            chain.certificates.push_back(loadCertificate(chain.host + " " + certificateGroup.toStdString()));
            m_settings->endGroup();
        }
        // A group without the key counts as a refusal. It has to be read before endGroup(), while
        // names still resolve inside the host's group.
        const bool accepted = m_settings->value("Accepted", false).toBool();
        m_settings->endGroup();
        if (shouldRemoveSavedCert(chain)) {
            LOG_DEBUG("Removing sender[" << chain.host
                                         << "] cert because it has expired and was not accepted in its expired state.");
            // The host's group has been closed by now; inside it, the same name would mean a
            // subgroup. The entry also stays out of m_savedChains, so the next handshake is judged
            // afresh.
            m_settings->remove(group);
            removed = true;
            continue;
        }
        CertificateResponse response;
        response.accepted = accepted;
        m_savedChains[chain.host] = DecidedChain(chain, response);
    }
    // One write after the loop covers all removals, and a load that removed nothing leaves the
    // file untouched.
    if (removed) {
        syncSettings();
    }
}

// The epoch as fallback lies in the past, so a damaged date makes loadSavedCerts drop the entry,
// unless its findings include Expired or DeprecatedCipher. The text in where serves the log alone.
CertificateInfo::TimePoint CertificateStore::readExpiration(const QVariant& value, const std::string& where)
{
    if (!value.isValid()) {
        LOG_WARN("Known sender " << where << " has no ExpirationDate; read as the epoch");
        return CertificateInfo::TimePoint();
    }
    bool isNumber = false;
    const double seconds = value.toDouble(&isNumber);
    // Beyond these bounds the seconds no longer fit the clock's microseconds; a certificate
    // ending there is nonsense anyway.
    if (!isNumber || !std::isfinite(seconds) || seconds < -kMaxExpirationSeconds || seconds > kMaxExpirationSeconds) {
        LOG_WARN("Known sender " << where << " ExpirationDate \"" << value.toString().toStdString()
                                 << "\" is not a number of seconds between " << -kMaxExpirationSeconds << " and "
                                 << kMaxExpirationSeconds << "; read as the epoch");
        return CertificateInfo::TimePoint();
    }
    // The cast drops a fraction, so 1700000000.9 becomes 1700000000. It must follow the range
    // check, because converting a double that does not fit the integer is undefined.
    return CertificateInfo::TimePoint(std::chrono::seconds(static_cast<std::int64_t>(seconds)));
}

// Expects the certificate's group to be open and returns with the same group open. It restores
// what matchingCertChains compares: expiration, fingerprint, attributes and findings.
CertificateInfo CertificateStore::loadCertificate(const std::string& where)
{
    CertificateInfo info;
    info.expiration = readExpiration(m_settings->value("ExpirationDate"), where);
    info.fingerprint = m_settings->value("CertData").toString().toStdString();
    m_settings->beginGroup("Data");
    for (const QString& key : m_settings->childKeys()) {
        info.attributes[key.toStdString()] = m_settings->value(key).toString().toStdString();
    }
    m_settings->endGroup();
    m_settings->beginGroup("Errors");
    for (const QString& key : m_settings->childKeys()) {
        bool isNumber = false;
        // toInt() returns 0 for text that is no number, and 0 is within the accepted range, so
        // isNumber has to be tested as well.
        const int kind = key.toInt(&isNumber);
        if (!isNumber || kind < 0 || kind > CertificateInfo::NoError) {
            LOG_WARN("Known sender error kind " << key.toStdString() << " is outside 0 to 15; ignored");
            continue;
        }
        // The key names the kind and the value says whether it applies; a key stored as false adds
        // no finding.
        if (m_settings->value(key).toBool()) {
            info.errors.push_back(static_cast<CertificateInfo::CertificateErrors>(kind));
        }
    }
    m_settings->endGroup();
    return info;
}

// A certificate that has run out since the decision makes the whole chain stale. With Expired
// among its findings the decision was made about an expired certificate and still stands. The
// entry made by checkCipher gets no expiration of its own, so its date says nothing and it is left
// out.
bool CertificateStore::shouldRemoveSavedCert(const CertificateChain& chain)
{
    const auto current = now();
    return std::any_of(chain.certificates.begin(), chain.certificates.end(), [&](const CertificateInfo& c) {
        return !c.hasError(CertificateInfo::DeprecatedCipher) && c.expiration <= current &&
               !c.hasError(CertificateInfo::Expired);
    });
}

// Can block for as long as the prompt takes, as the user's answer is awaited on the calling
// thread.
bool CertificateStore::validateCert(CertificateChain& chain)
{
    LOG_DEBUG("Checking certificate[" << chain.host << "]");
    // Before the lookup, because matchingCertChains compares findings: a certificate that has
    // expired since the last acceptance must not pass on the old answer.
    checkCertificateChain(chain);
    if (const auto earlier = knownDecision(chain)) {
        return *earlier;
    }
    const bool fatal = anyCertificate(chain, hasFatalFinding);
    const bool findings = anyCertificate(chain, [](const CertificateInfo& c) { return !c.errors.empty(); });
    if (!fatal && !findings) {
        // Cached but not written to the file, so a chain without findings is checked afresh in the
        // next run.
        cacheCertificate(chain, true);
        return true;
    }
    if (fatal) {
        // Recorded before the prompt is asked, because containedSignificantErrors reads the cache
        // and must find the fatal chain whatever the answer is. Accepting without saving later
        // replaces the entry with an accepted one that carries the same chain.
        cacheCertificate(chain, false);
    }
    LOG_DEBUG("Unknown certificate[" << chain.host << "] with errors: verification needed");
    std::shared_ptr<IUIPrompt> prompt;
    {
        // The shared pointer is copied under the lock and used outside it. The copy keeps the
        // prompt alive if setUIPrompt replaces it meanwhile, and other handshakes are not held up
        // while the user thinks.
        std::lock_guard<std::mutex> guard(m_lock);
        prompt = m_uiPrompt;
    }
    // Without anyone to ask, a chain with findings is refused: accepting it would trust exactly
    // the certificates the checks could not.
    std::pair<bool, bool> answer(false, false);
    if (prompt) {
        answer = prompt->promptForResponse(chain);
    } else {
        LOG_WARN("Certificate[" << chain.host << "] has findings and no prompt is installed; refused");
    }
    const bool accept = answer.first;
    const bool save = answer.second;
    LOG_DEBUG("Certificate[" << chain.host << "] will be " << (accept ? "accepted" : "denied") << " and "
                             << (save ? "saved" : "not saved"));
    // A refusal can be saved just like an acceptance. A refusal that is not saved adds no entry
    // here, so a chain whose findings are not fatal is asked about again at the next handshake.
    if (save) {
        saveCertificate(chain, accept);
    } else if (accept) {
        cacheCertificate(chain, true);
    }
    return accept;
}

// A null prompt is allowed and makes validateCert refuse chains with findings. A question already
// being asked finishes with the prompt it started on.
void CertificateStore::setUIPrompt(std::shared_ptr<IUIPrompt> prompt)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_uiPrompt = std::move(prompt);
}

// Reads the cache alone; a host that has no entry there gives false, even when a saved decision
// exists for it.
bool CertificateStore::containedSignificantErrors(const std::string& host)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Any certificate: a forged signature is recorded on the certificate that carries it, which
    // may be an intermediate.
    const auto found = m_cachedChains.find(host);
    return found != m_cachedChains.end() && anyCertificate(found->second.first, hasFatalFinding);
}

// True for a refused chain too: it tells that a decision exists, not what it is.
bool CertificateStore::isKnownChain(const CertificateChain& chain)
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool saved = false;
    return knownEntry(chain, saved) != nullptr;
}

// An empty result and a stored refusal are different answers: the first lets validateCert go on to
// judge the chain, the second ends it with false.
std::optional<bool> CertificateStore::knownDecision(const CertificateChain& chain)
{
    std::lock_guard<std::mutex> guard(m_lock);
    bool saved = false;
    const DecidedChain* entry = knownEntry(chain, saved);
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (saved) {
        LOG_DEBUG("Certificate[" << chain.host << "] was previously saved with result: "
                                 << (entry->second.accepted ? "Accepted." : "Denied."));
    }
    return entry->second.accepted;
}

// The pointer leads into one of the maps and is good only while the caller holds the lock, since
// another thread may replace the entry afterwards. Example: with chain A cached and chain B saved
// for a host, an incoming B gives null and is judged anew.
const DecidedChain* CertificateStore::knownEntry(const CertificateChain& chain, bool& saved) const
{
    // A cache entry for the host hides the saved one, matching or not.
    const auto cached = m_cachedChains.find(chain.host);
    if (cached != m_cachedChains.end()) {
        saved = false;
        return matchingCertChains(cached->second.first, chain) ? &cached->second : nullptr;
    }
    const auto stored = m_savedChains.find(chain.host);
    // Set even when nothing matches, so it has a meaning only together with a non-null result.
    saved = true;
    return stored != m_savedChains.end() && matchingCertChains(stored->second.first, chain) ? &stored->second : nullptr;
}

// Not symmetric: the incoming chain may have fewer attributes or findings than the stored one, but
// nothing new or different. Certificates are compared by position, so the same ones in another
// order do not match.
bool CertificateStore::matchingCertChains(const CertificateChain& stored, const CertificateChain& incoming)
{
    if (stored.host != incoming.host) {
        LOG_WARN("Incoming certs hostname doesn't match stored cert, verification needed.");
        return false;
    }
    if (stored.certificates.size() != incoming.certificates.size()) {
        LOG_WARN("Incoming certs chain size doesn't match stored cert, verification needed.");
        return false;
    }
    for (std::size_t i = 0; i < incoming.certificates.size(); ++i) {
        const CertificateInfo& s = stored.certificates[i];
        const CertificateInfo& c = incoming.certificates[i];
        if (s.expiration != c.expiration) {
            LOG_WARN("Incoming certs expiration doesn't match stored cert, verification needed.");
            return false;
        }
        // Walks the incoming attributes; one that exists only on the stored side is not noticed.
        for (const auto& attribute : c.attributes) {
            const auto found = s.attributes.find(attribute.first);
            if (found == s.attributes.end() || found->second != attribute.second) {
                LOG_WARN("Incoming certs info[" << attribute.first
                                                << "] doesn't match the stored certs value, verification needed.");
                return false;
            }
        }
        // A decision covers the findings that were known when it was made. Stored with Expired and
        // now without it still matches; stored without it and now with it does not.
        for (const auto kind : c.errors) {
            if (!s.hasError(kind)) {
                LOG_WARN("Certifcate contains new errors then the one stored, verification needed.");
                return false;
            }
        }
        // Two empty fingerprints pass all three tests. That is the case for the entry made by
        // checkCipher, where the "Cipher" attribute compared above makes a different cipher need a
        // new decision.
        if (!c.fingerprint.empty() && s.fingerprint.empty()) {
            LOG_WARN("Missing native cert on stored cert, verification needed.");
            return false;
        }
        if (!c.fingerprint.empty() && c.fingerprint != s.fingerprint) {
            LOG_WARN("Incoming certs byte data doesn't match stored data, verification needed.");
            return false;
        }
        if (c.fingerprint.empty() && !s.fingerprint.empty()) {
            LOG_WARN("Missing native cert on incoming cert, verification needed.");
            return false;
        }
    }
    return true;
}

// Looks up by host alone and does not compare certificates; knownDecision is the call that does.
// The cache comes before the saved map, as in knownEntry, and an unknown host gives false.
bool CertificateStore::getCertResult(const CertificateChain& chain)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto cached = m_cachedChains.find(chain.host);
    if (cached != m_cachedChains.end()) {
        return cached->second.second.accepted;
    }
    const auto saved = m_savedChains.find(chain.host);
    if (saved == m_savedChains.end()) {
        return false;
    }
    LOG_DEBUG("Certificate[" << chain.host << "] was previously saved with result: "
                             << (saved->second.second.accepted ? "Accepted." : "Denied."));
    return saved->second.second.accepted;
}

// Replaces whatever the host had in the cache. It takes the lock itself, and std::mutex is not
// recursive, so it must not be called with the lock held.
void CertificateStore::cacheCertificate(const CertificateChain& chain, bool accepted)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CertificateResponse response;
    response.accepted = accepted;
    m_cachedChains[chain.host] = DecidedChain(chain, response);
}

// Takes the lock itself and keeps it through the write, because the open group is state of the
// shared QSettings object: a second thread in between would write its keys into the wrong host's
// group.
void CertificateStore::saveCertificate(const CertificateChain& chain, bool accepted)
{
    std::lock_guard<std::mutex> guard(m_lock);
    CertificateResponse response;
    response.accepted = accepted;
    // Memory first, so that the early returns below still leave the decision in the map for this
    // run.
    m_savedChains[chain.host] = DecidedChain(chain, response);
    if (!m_settings) {
        LOG_WARN("Certificate[" << chain.host
                                << "] is remembered for this run only: the known senders file is not used");
        return;
    }
    // Checked before anything is changed, so that a refused write leaves nothing pending that
    // QSettings would write later on its own.
    std::string reason;
    if (!m_file.prepareForWriting(reason)) {
        LOG_WARN("Certificate[" << chain.host << "] is remembered for this run only: " << reason);
        return;
    }
    QSettings& settings = *m_settings;
    settings.beginGroup(groupName(chain.host));
    settings.remove("");
    settings.setValue("Accepted", accepted);
    settings.setValue("RemoteAddress", QString::fromStdString(chain.remoteAddress));
    settings.setValue("Cipher", QString::fromStdString(chain.cipher));
    settings.setValue("Incoming", QString::fromStdString(chain.incoming));
    for (std::size_t i = 0; i < chain.certificates.size(); ++i) {
        const CertificateInfo& c = chain.certificates[i];
        // The index keeps the certificate's place in the chain, which the comparison by position
        // relies on. Each beginGroup() needs its endGroup(), or the next certificate would land
        // inside this one.
        settings.beginGroup(QString("Certificate%1").arg(i));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(c.expiration.time_since_epoch());
        // Whole seconds as a double, the form that readExpiration takes back; integers of this
        // size are exact in a double.
        settings.setValue("ExpirationDate", static_cast<double>(seconds.count()));
        // Without the key, loading gives an empty fingerprint, so a certificate that had none
        // reads back the same.
        if (!c.fingerprint.empty()) {
            settings.setValue("CertData", QString::fromStdString(c.fingerprint));
        }
        settings.beginGroup("Data");
        for (const auto& attribute : c.attributes) {
            settings.setValue(QString::fromStdString(attribute.first), QString::fromStdString(attribute.second));
        }
        settings.endGroup();
        settings.beginGroup("Errors");
        for (const auto kind : c.errors) {
            // The enum's number is the key in the file, so changing the order of the kinds would
            // give saved findings another meaning.
            settings.setValue(QString::number(static_cast<int>(kind)), true);
        }
        settings.endGroup();
        settings.endGroup();
    }
    settings.endGroup();
    syncSettings();
}

// Writes its results into the chain and returns nothing; validateCert reads them from there.
void CertificateStore::checkCertificateChain(CertificateChain& chain)
{
    if (chain.certificates.empty()) {
        checkCipher(chain);
        return;
    }
    const unsigned int limit = maxChainSize();
    const bool checkName = settingIsTrue(readSetting(kCheckName, "1"));
    // With a limit of 4, four certificates pass and five are fatal. The return leaves out the
    // signature, date and name checks, so an overlong chain costs no signature work.
    if (limit != 0 && chain.certificates.size() > limit) {
        chain.certificates.front().fatalError = CertificateInfo::ChainTooLong;
        return;
    }
    // A chain already marked verified goes straight to the name check. For the others
    // checkChainForErrors has to stay on the left of the &&: on the right, switching the name
    // check off would skip signatures and dates too. A fatal signature result makes the name check
    // pointless and suppresses it.
    const bool nameCheckDue = chain.verified ? checkName : (checkChainForErrors(chain) && checkName);
    if (nameCheckDue && !checkHostname(chain.certificates.front(), chain.host)) {
        chain.certificates.front().errors.push_back(CertificateInfo::HostnameMismatch);
    }
}

// Stands in for a sender that sent no certificate. The entry carries a finding, so the empty chain
// is put to the prompt and does not pass as one without findings, and it holds the cipher for
// later comparison.
void CertificateStore::checkCipher(CertificateChain& chain)
{
    CertificateInfo pseudo;
    pseudo.attributes["Cipher"] = chain.cipher;
    pseudo.errors.push_back(CertificateInfo::DeprecatedCipher);
    chain.certificates.push_back(pseudo);
}

// False means a fatal signature finding. A certificate outside its validity period is an ordinary
// finding and still gives true, so that the name is checked as well.
bool CertificateStore::checkChainForErrors(CertificateChain& chain)
{
    if (!checkChainForCertificateAuthority(chain)) {
        return false;
    }
    // The TLS layer reports a certificate outside its validity period as well; the finding is
    // recorded once, whoever found it first.
    for (CertificateInfo& certificate : chain.certificates) {
        if (!checkExpiration(certificate)) {
            certificate.addErrorOnce(CertificateInfo::Expired);
            // The first certificate outside its period is enough to need a decision; later ones
            // are not marked.
            break;
        }
    }
    return true;
}

// Each certificate must be signed by the one after it: for three, 1 signs 0 and 2 signs 1, and
// then the last is judged by itself. A single certificate skips the loop and goes straight to that
// last step.
bool CertificateStore::checkChainForCertificateAuthority(CertificateChain& chain)
{
    auto& certificates = chain.certificates;
    for (std::size_t i = 1; i < certificates.size(); ++i) {
        if (!m_signatureVerifier->checkSignature(certificates[i - 1].certificate, certificates[i].certificate)) {
            // Recorded on the certificate with the bad signature, not on its issuer.
            certificates[i - 1].fatalError = CertificateInfo::InvalidSignature;
            return false;
        }
    }
    CertificateInfo& last = certificates.back();
    if (last.selfSigned) {
        if (!m_signatureVerifier->checkSelfSigned(last.certificate)) {
            last.fatalError = CertificateInfo::InvalidSignature;
            return false;
        }
    } else {
        // The chain stops early. When the sender sent, or the receiver trusts, a certificate
        // under the issuer's name, the signature is checked against it, so that a forged
        // signature is not taken for an issuer left out. The TLS layer does not link an issuer
        // whose key is of another type than the signature, so a trusted root of that name
        // counts whatever its key: a signature none of them verifies is forged.
        bool named = false;
        bool signedByNamed = false;
        for (const auto* candidates : {&chain.sent, &chain.trustedIssuers}) {
            for (const IceSSL::CertificatePtr& issuer : *candidates) {
                if (issuer && last.certificate && Platform::Trust::namesIssuer(issuer->encode(), last.pemText)) {
                    named = true;
                    // One issuer that verifies is enough, since several certificates can share a
                    // name. The || skips further signature checks once one has succeeded.
                    signedByNamed = signedByNamed || m_signatureVerifier->checkSignature(last.certificate, issuer);
                }
            }
        }
        if (named && !signedByNamed) {
            last.fatalError = CertificateInfo::InvalidSignature;
            return false;
        }
        // Reached when no issuer of that name was found, and also when one was found and verifies,
        // as the chain as sent still lacks its root. The finding goes on the leaf, once, even if
        // it was already recorded there.
        certificates.front().addErrorOnce(CertificateInfo::IncompleteChain);
    }
    return true;
}

// The common name and the alternative names count alike, and one match is enough. Both sides are
// put in lower case first.
bool CertificateStore::checkHostname(const CertificateInfo& leaf, const std::string& host)
{
    const QString lowerHost = QString::fromStdString(host).toLower();
    const QStringList hostLabels = lowerHost.split('.');
    const bool hostIsAddress = isIPaddress(host);
    std::vector<std::string> candidates;
    const auto commonName = leaf.attributes.find("CommonName");
    if (commonName != leaf.attributes.end()) {
        candidates.push_back(commonName->second);
    }
    candidates.insert(candidates.end(), leaf.alternativeNames.begin(), leaf.alternativeNames.end());
    for (const std::string& candidate : candidates) {
        const QString name = QString::fromStdString(candidate).toLower();
        const QStringList labels = name.split('.');
        if (labels.size() >= 3 && labels.front() == "*" && labels.size() == hostLabels.size() && !hostIsAddress) {
            bool same = true;
            // Starts at 1, behind the star; the equal label counts tested above keep both indexes
            // in range.
            for (int i = 1; i < labels.size() && same; ++i) {
                same = labels[i] == hostLabels[i];
            }
            if (same) {
                return true;
            }
        } else if (name == lowerHost) {
            return true;
        }
    }
    LOG_DEBUG("Unable to verify hostname");
    return false;
}

bool CertificateStore::checkExpiration(const CertificateInfo& certificate)
{
    // The expiry finding says "expired or is not yet valid", and a certificate from the future
    // is no more trustworthy than one from the past.
    const auto current = now();
    // The moment of expiration itself is already outside, which agrees with the "<=" in
    // shouldRemoveSavedCert.
    return certificate.validFrom <= current && current < certificate.expiration;
}

// Covers IPv4 and IPv6. The overload with an error code is used because text that is no address is
// the usual case here and must not throw.
bool CertificateStore::isIPaddress(const std::string& text)
{
    boost::system::error_code error;
    boost::asio::ip::make_address(text, error);
    return !error;
}

} // namespace Security
