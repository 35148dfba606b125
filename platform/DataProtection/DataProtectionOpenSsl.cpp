/*
 * Seals bytes with AES-256-GCM under a 32-byte key kept in a file of the user's configuration
 * folder. protectData and unprotectData both get the key through key(), which reads the file under
 * a process-wide lock and, for sealing only, makes it when it is missing. A sealed block is one
 * version byte, a 12-byte nonce, the encrypted body and a 16-byte tag, so it is 29 bytes longer
 * than its plain text. Failures are reported as DataProtectionError.
 */
#include "DataProtection.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace Platform {

namespace {

constexpr unsigned char kVersion = 1;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr const char* kFolder = "/Tavix";
constexpr const char* kFile = "/saved-secrets.key";

// A function-local static is constructed at the first call, also when several threads arrive
// together, so the lock does not depend on the start-up order of globals.
std::mutex& keyLock()
{
    static std::mutex lock;
    return lock;
}

std::string configFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset and HOME is tried instead, so the key never lands
    // relative to the working directory.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        throw DataProtectionError("no home folder for the saved-secrets key");
    }
    return std::string(home) + "/.config";
}

struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads the key, refusing a file that anyone but the user could have written or read.
bool readKey(const std::string& path, unsigned char* key)
{
    // O_NOFOLLOW makes a symbolic link in the file's place fail to open, which ends in the throw
    // below.
    Fd file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    if (file.fd < 0) {
        // Only a missing file returns false and so lets key() make a new one. Other errors throw,
        // so a key that exists but cannot be opened is not taken for a lost one.
        if (errno == ENOENT) {
            return false;
        }
        throw DataProtectionError("the saved-secrets key " + path + " cannot be opened: " + std::strerror(errno));
    }
    struct stat info {};
    // The checks use the open descriptor, so they concern the very file that is read next. Mode
    // 0600 & 077 gives 0 and passes; 0644 & 077 gives 044 and is refused.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0 || info.st_size != static_cast<off_t>(kKeySize)) {
        throw DataProtectionError("the saved-secrets key " + path +
                                  " is refused: it must be the user's own file of mode 0600 and 32 bytes");
    }
    std::size_t done = 0;
    // read may return fewer bytes than asked, so it repeats from where it stopped; an end of file
    // before 32 bytes throws.
    while (done < kKeySize) {
        const ssize_t n = ::read(file.fd, key + done, kKeySize - done);
        if (n <= 0) {
            throw DataProtectionError("the saved-secrets key " + path + " cannot be read");
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void makeFolder(const std::string& folder)
{
    // A folder that is already there is accepted with the mode it has. Only the last level is
    // made, hence the two calls in key(), parent first.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw DataProtectionError("the folder " + folder + " cannot be made: " + std::strerror(errno));
    }
}

void key(unsigned char* out, bool create)
{
    // Held from the first look to the finished write, so that two threads sealing for the first
    // time end up with one key.
    std::lock_guard<std::mutex> guard(keyLock());
    const std::string path = dataProtectionKeyPath();
    if (readKey(path, out)) {
        return;
    }
    // Opening never makes a key, since a fresh one could not open anything sealed earlier.
    if (!create) {
        throw DataProtectionError("there is no saved-secrets key " + path);
    }
    const std::string base = configFolder();
    makeFolder(base);
    makeFolder(base + kFolder);
    if (RAND_bytes(out, static_cast<int>(kKeySize)) != 1) {
        throw DataProtectionError("no random bytes for the saved-secrets key");
    }
    // O_EXCL: a file another process made in the meantime is read instead of overwritten.
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        if (errno == EEXIST && readKey(path, out)) {
            return;
        }
        throw DataProtectionError("the saved-secrets key " + path + " cannot be made: " + std::strerror(errno));
    }
    // A partly written file is removed, because readKey would refuse its size at every later call.
    if (::write(file.fd, out, kKeySize) != static_cast<ssize_t>(kKeySize) || ::fsync(file.fd) != 0) {
        ::unlink(path.c_str());
        throw DataProtectionError("the saved-secrets key " + path + " cannot be written");
    }
}

using Cipher = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

std::string dataProtectionKeyPath()
{
    return configFolder() + kFolder + kFile;
}

std::vector<char> protectData(const std::vector<char>& plain)
{
    unsigned char secret[kKeySize];
    key(secret, true);
    // For a 7-byte text this is 36 bytes: version at 0, nonce at 1 to 12, body at 13 to 19, tag at
    // 20 to 35.
    std::vector<char> sealed(1 + kNonceSize + plain.size() + kTagSize);
    sealed[0] = static_cast<char>(kVersion);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data() + 1);
    auto* body = nonce + kNonceSize;
    // The nonce must be new for each seal: GCM loses both secrecy and tamper detection when one
    // repeats under the same key.
    if (RAND_bytes(nonce, static_cast<int>(kNonceSize)) != 1) {
        throw DataProtectionError("no random bytes for sealing");
    }
    Cipher ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final = 0;
    // GCM's default nonce length is the 12 bytes used here, so none is set. The tag exists only
    // after the final step, so it is fetched last.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, secret, nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), body, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                                      static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), body + length, &final) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) == 1;
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok) {
        throw DataProtectionError("sealing failed");
    }
    return sealed;
}

std::vector<char> unprotectData(const std::vector<char>& sealed)
{
    // The size check also keeps the subtraction for bodySize from wrapping; exactly 29 bytes is a
    // sealed empty text.
    if (sealed.size() < 1 + kNonceSize + kTagSize || static_cast<unsigned char>(sealed[0]) != kVersion) {
        throw DataProtectionError("the data is not in the sealed form");
    }
    unsigned char secret[kKeySize];
    key(secret, false);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + 1);
    const auto* body = nonce + kNonceSize;
    const std::size_t bodySize = sealed.size() - 1 - kNonceSize - kTagSize;
    // A copy, because the control call takes a pointer to non-const data.
    std::vector<unsigned char> tag(body + bodySize, body + bodySize + kTagSize);
    std::vector<char> plain(bodySize);
    Cipher ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final = 0;
    // The final step compares the tag, so the tag must be set before it. Until it succeeds, the
    // bytes in plain are unverified.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, secret, nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, body,
                          static_cast<int>(bodySize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &final) == 1;
    OPENSSL_cleanse(secret, sizeof secret);
    if (!ok) {
        // Unverified output is wiped and never reaches the caller.
        OPENSSL_cleanse(plain.data(), plain.size());
        throw DataProtectionError("the sealed data was changed or sealed under another key");
    }
    return plain;
}

} // namespace Platform
