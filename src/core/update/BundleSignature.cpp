/*
 * Signs and verifies a bundle with Ed25519 over a text listing of its whole tree. `listing` walks
 * the bundle folder by folder with `DirectoryWalk`, using an explicit stack of `Folder` entries
 * sorted by bytes. It writes one line per folder, regular file and link: kind, octal mode, SHA-256
 * digest or "-", and path. `sign` signs those bytes with a PEM private key and stores the
 * signature inside the bundle, whose file and folder the listing leaves out; `verify` rebuilds the
 * listing and checks the stored signature with a raw 32-byte public key. Signer and verifier must
 * produce identical bytes, so any change to the line format invalidates existing signatures.
 */
#include "BundleSignature.h"

#include "AppBundle.h"
#include "LinkTarget.h"

#include "platform/DirectoryWalk.h"
#include "platform/FilePath.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace BundleSignature {

namespace {

// An Ed25519 signature is always 64 bytes.
constexpr qint64 maxSignatureSize = 64;
constexpr char signatureFolder[] = "Contents/_CodeSignature";

// Permission, set-id and sticky bits as four octal digits: a mode of 0100644 gives "0644", and
// 04755 gives "4755".
QByteArray modeText(mode_t mode) { return QByteArray::number(mode & 07777, 8).rightJustified(4, '0'); }

std::optional<QByteArray> fileDigest(int dirfd, const char* name)
{
    // O_NOFOLLOW makes the open fail if the name has become a link since it was examined.
    const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    // On failure the handle is still ours and is closed here; once open, the QFile closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// A link's line, none when its target cannot be read or leads out of the bundle.
std::optional<QByteArray> linkLine(int dirfd, const QByteArray& name, const QByteArray& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(dirfd, name.constData(), target.data(), target.size());
    // A length that fills the buffer may have been cut short, so it is refused like an empty
    // target.
    if (length <= 0 || length >= target.size())
        return std::nullopt;
    target.truncate(length);
    if (!LinkTarget::staysInside(path, target))
        return std::nullopt;
    // A link is listed with a fixed mode and the digest of its target text, never of what the
    // target holds.
    return "l 0777 " + QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex() + ' ' + path + '\n';
}

// A folder on the way down: its entries in byte order and how far the listing has come.
struct Folder {
    QByteArray path; // in the bundle; empty for the top
    std::vector<QByteArray> names;
    // Index of the next name to list; equal to names.size() once the folder is done.
    std::size_t next = 0;
};

// The walk's current folder, its names sorted.
Folder listedFolder(DirectoryWalk& walk, const QByteArray& path)
{
    Folder folder{path, {}};
    DirectoryWalk::Entry entry;
    while (walk.next(entry))
        folder.names.emplace_back(entry.name);
    // Byte order, independent of the order the file system returns, so signer and verifier list
    // the same tree identically.
    std::sort(folder.names.begin(), folder.names.end());
    return folder;
}

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

} // namespace

std::optional<QByteArray> listing(const QString& bundle)
{
    // Each folder's entries in byte order, a folder's contents right after it.
    // Iterative and no deeper than a bundle can be, whatever the tree holds.
    struct stat status;
    DirectoryWalk walk;
    // lstat refuses a bundle path that is itself a link or is not a folder.
    if (::lstat(FilePath::toNative(bundle).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || !walk.start(FilePath::toNative(bundle)))
        return std::nullopt;
    QByteArray lines;
    std::vector<Folder> folders{listedFolder(walk, {})};
    while (!folders.empty()) {
        Folder& folder = folders.back();
        // A finished folder is popped and the walk moves back up, so the parent's next name is
        // examined from the parent.
        if (folder.next == folder.names.size()) {
            folders.pop_back();
            if (!walk.leave())
                return std::nullopt;
            continue;
        }
        const QByteArray name = folder.names[folder.next++];
        const QByteArray path = folder.path.isEmpty() ? name : folder.path + '/' + name;
        // The signature file cannot be part of what it signs.
        if (path == signaturePath)
            continue;
        // A newline in a name could make one entry read as two lines, so such names are refused.
        if (name.contains('\n') || ::fstatat(walk.fd(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        // The signature folder gets no line of its own because it is created together with the
        // signature, but anything else inside it is still listed.
        if (S_ISDIR(status.st_mode)) {
            // The signature's own folder comes and goes with the signature.
            if (path != signatureFolder)
                lines += "d " + modeText(status.st_mode) + " - " + path + '\n';
            // The stack holds the top folder plus the open subfolders; with maxDepth 32, a folder
            // 33 levels below the top is refused before it is entered.
            if (folders.size() > std::size_t(AppBundle::maxDepth) || walk.enter(name.constData()) != 0)
                return std::nullopt;
            folders.push_back(listedFolder(walk, path));
        } else if (S_ISREG(status.st_mode)) {
            const auto digest = fileDigest(walk.fd(), name.constData());
            if (!digest)
                return std::nullopt;
            lines += "f " + modeText(status.st_mode) + ' ' + *digest + ' ' + path + '\n';
        } else if (S_ISLNK(status.st_mode)) {
            const auto line = linkLine(walk.fd(), name, path);
            if (!line)
                return std::nullopt;
            lines += *line;
        } else {
            // Devices, FIFOs and sockets make the whole listing fail.
            return std::nullopt;
        }
    }
    return lines;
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
    // Only Ed25519 keys are accepted; they sign without a separate digest, hence the null digest
    // argument and the one-shot EVP_DigestSign.
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519 || !context
        || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    QByteArray signature(maxSignatureSize, '\0');
    size_t length = signature.size();
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message->constData()), message->size()) != 1)
        return false;
    // length is the number of bytes written, 64 for Ed25519.
    signature.truncate(qsizetype(length));
    ::mkdir(FilePath::toNative(bundle + QLatin1Char('/') + QLatin1String(signatureFolder)).constData(), 0755);
    // The folder made just above may already exist; only the file's open, write and flush decide
    // the result.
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
    // Reading one byte past 64 makes a longer file show up as the wrong size, instead of passing
    // on its first 64 bytes.
    const QByteArray signature = file.read(maxSignatureSize + 1);
    const std::optional<QByteArray> message = listing(bundle);
    if (!message || signature.size() != maxSignatureSize)
        return false;
    // The 32 bytes are the raw Ed25519 public key, not DER or PEM.
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(publicKey.constData()), 32),
            EVP_PKEY_free);
    Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only a valid signature returns 1; 0 and negative error codes both become false.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message->constData()),
                            size_t(message->size()))
           == 1;
}

} // namespace BundleSignature
