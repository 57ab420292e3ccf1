#include "BundleSignature.h"

#include "LinkTarget.h"

#include "platform/FilePath.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace BundleSignature {

namespace {

constexpr qint64 maxSignatureSize = 64;
constexpr char signatureFolder[] = "Contents/_CodeSignature";

struct Walk {
    QByteArray lines;
    bool valid = true;
};

QByteArray modeText(mode_t mode) { return QByteArray::number(mode & 07777, 8).rightJustified(4, '0'); }

std::optional<QByteArray> fileDigest(int dirfd, const char* name)
{
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

void walk(int dirfd, const QByteArray& prefix, Walk& out)
{
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        out.valid = false;
        return;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        const QByteArray path = prefix.isEmpty() ? name : prefix + '/' + name;
        if (path == signaturePath)
            continue;
        struct stat status;
        if (name.contains('\n') || ::fstatat(dirfd, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            out.valid = false;
            return;
        }
        if (S_ISDIR(status.st_mode)) {
            // The signature's own folder comes and goes with the signature.
            if (path != signatureFolder)
                out.lines += "d " + modeText(status.st_mode) + " - " + path + '\n';
            const int child = ::openat(dirfd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                out.valid = false;
                return;
            }
            walk(child, path, out);
        } else if (S_ISREG(status.st_mode)) {
            const auto digest = fileDigest(dirfd, name.constData());
            if (!digest) {
                out.valid = false;
                return;
            }
            out.lines += "f " + modeText(status.st_mode) + ' ' + *digest + ' ' + path + '\n';
        } else if (S_ISLNK(status.st_mode)) {
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(dirfd, name.constData(), target.data(), target.size());
            if (length <= 0 || length >= target.size()) {
                out.valid = false;
                return;
            }
            target.truncate(length);
            if (!LinkTarget::staysInside(path, target)) {
                out.valid = false;
                return;
            }
            out.lines += "l 0777 " + QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex() + ' '
                         + path + '\n';
        } else {
            out.valid = false;
        }
        if (!out.valid)
            return;
    }
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

std::optional<QByteArray> listing(const QString& bundle)
{
    const int fd = ::open(FilePath::toNative(bundle).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Walk out;
    walk(fd, {}, out);
    if (!out.valid)
        return std::nullopt;
    return out.lines;
}

bool sign(const QString& bundle, const QString& privateKeyFile)
{
    const std::optional<QByteArray> message = listing(bundle);
    if (!message)
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(FilePath::toNative(privateKeyFile).constData(), "r"),
                                                 BIO_free);
    if (!bio)
        return false;
    Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 || !context
        || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    QByteArray signature(maxSignatureSize, '\0');
    size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message->constData()), message->size()) != 1)
        return false;
    signature.truncate(qsizetype(length));
    ::mkdir(FilePath::toNative(bundle + QLatin1Char('/') + QLatin1String(signatureFolder)).constData(), 0755);
    QFile file(bundle + QLatin1Char('/') + QLatin1String(signaturePath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(signature) == signature.size()
           && file.flush();
}

bool verify(const QString& bundle, const QByteArray& publicKey)
{
    if (publicKey.size() != 32)
        return false;
    const int fd = ::open(FilePath::toNative(bundle + QLatin1Char('/') + QLatin1String(signaturePath)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray signature = file.read(maxSignatureSize + 1);
    const std::optional<QByteArray> message = listing(bundle);
    if (!message || signature.size() != maxSignatureSize)
        return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
            EVP_PKEY_free);
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message->constData()),
                            size_t(message->size()))
           == 1;
}

} // namespace BundleSignature
