/*
 * Replaces the running application bundle with a downloaded one. `install` makes a private work
 * folder beside the bundle and has `unpackAndVerify` extract and check the candidate there. It
 * then swaps by renaming the running bundle to a backup and the candidate into its place, and
 * launches the new executable; each failing step undoes the renames made before it. Moves and the
 * launch go through the `move` and `launch` members, filled by the constructor with `std::rename`
 * and `QProcess::startDetached`, and a scope guard removes the work folder on every return.
 */
#include "BundleInstaller.h"

#include "AppBundle.h"
#include "BundleSignature.h"
#include "platform/FolderTree.h"
#include "UpdateConfig.h"

#include "platform/FilePath.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString uuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

bool renameItem(const QString& from, const QString& to, QString* error)
{
    // On failure the C library's errno text becomes the reason, when the caller asks for one.
    if (std::rename(FilePath::toNative(from).constData(), FilePath::toNative(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool isExecutableFile(const QString& path)
{
    struct stat status;
    // lstat, not stat: a link where the executable should be is refused, even when it points at an
    // executable file.
    return ::lstat(FilePath::toNative(path).constData(), &status) == 0 && S_ISREG(status.st_mode)
           && ::access(FilePath::toNative(path).constData(), X_OK) == 0;
}

// Writable by this process, root included: a read-only mount refuses even root.
bool isWritableFolder(const QString& path)
{
    return ::access(FilePath::toNative(path).constData(), W_OK | X_OK) == 0;
}

bool isRealFolder(const QString& path)
{
    struct stat status;
    return ::lstat(FilePath::toNative(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The build must start and say which version it is, in its own words.
bool startsAsVersion(const QString& executable, const QString& version)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // With standard input on the null device, a build that reads input gets end of file instead of
    // waiting; its error output is discarded and only standard output is compared.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(executable, {QStringLiteral("--version")});
    // On timeout the child is killed and given at most one more second to be reaped, and the build
    // is refused.
    if (!process.waitForFinished(BundleInstaller::versionCheckTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    const QByteArray output = process.readAllStandardOutput();
    // The output must be exactly the fixed prefix, the version and one newline; an extra space or
    // an extra line fails.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
           && output == QByteArrayLiteral("Lumetta ") + version.toUtf8() + '\n';
}

} // namespace

// publicKey is decoded from hex text in UpdateConfig; `move` and `launch` default to the real
// rename and process start, and can be replaced.
BundleInstaller::BundleInstaller()
    : bundle(AppBundle::running()),
      publicKey(QByteArray::fromHex(UpdateConfig::publicKeyHex)),
      move(renameItem),
      launch(startDetached)
{
}

bool BundleInstaller::bundleIsReadOnly() const
{
    // Both the bundle and its parent must allow writing, since install renames the bundle inside
    // that parent; outside a bundle the answer is false.
    return bundle && !(isWritableFolder(*bundle) && isWritableFolder(FilePath::folderOf(*bundle)));
}

std::optional<UpdateError> BundleInstaller::unpackAndVerify(const QString& archive, const QString& expectedVersion,
                                                             const QString& folder, const QString& bundleName) const
{
    using Kind = UpdateError::Kind;
    if (!ArchiveExtractor::extract(archive, folder, limits))
        return UpdateError{Kind::unzipFailed};
    // The archive must hold a bundle of the running bundle's name.
    const QString candidate = folder + QLatin1Char('/') + bundleName;
    // The candidate must be a real folder, not a link, holding a regular executable file at the
    // bundle's executable path.
    if (!isRealFolder(candidate) || !isExecutableFile(AppBundle::executablePath(candidate)))
        return UpdateError{Kind::verificationFailed, QStringLiteral("解包后未找到 Lumetta.app 或可执行文件")};
    const std::optional<QString> found = AppBundle::shortVersion(candidate);
    // An absent version compares unequal to any text, and shows as "?" in the message.
    if (found != expectedVersion)
        return UpdateError{Kind::verificationFailed, QStringLiteral("包内版本 ") + found.value_or(QStringLiteral("?"))
                                                         + QStringLiteral(" 与清单版本 ") + expectedVersion
                                                         + QStringLiteral(" 不一致")};
    if (!BundleSignature::verify(candidate, publicKey))
        return UpdateError{Kind::verificationFailed, QStringLiteral("新包签名校验未通过")};
    // Signed, so its code may run: a build that cannot even start never replaces this one.
    if (!startsAsVersion(AppBundle::executablePath(candidate), expectedVersion))
        return UpdateError{Kind::verificationFailed, QStringLiteral("新版本无法启动")};
    return std::nullopt;
}

std::optional<UpdateError> BundleInstaller::install(const QString& archive, const QString& expectedVersion) const
{
    using Kind = UpdateError::Kind;
    if (!bundle)
        return UpdateError{Kind::notBundled};
    const QString running = *bundle;
    const QString parent = FilePath::folderOf(running);
    // Unpacked beside the bundle, on its file system, so that the swap is two renames.
    const QString work = parent + QStringLiteral("/.LumettaInstall-") + uuidText();
    // Mode 0700 keeps the unpacked files private to this user until the swap; the fresh UUID in
    // the name keeps clear of leftover folders.
    if (::mkdir(FilePath::toNative(work).constData(), 0700) != 0)
        return UpdateError{Kind::system, QString::fromLocal8Bit(std::strerror(errno))};
    // Runs on every return below, success included; by then the candidate has been renamed out,
    // and a build that failed to start has been moved back in for removal.
    struct Cleanup {
        QString path;
        ~Cleanup() { FolderTree::remove(path); }
    } cleanup{work};

    const QString name = FilePath::fileNameOf(running);
    if (auto error = unpackAndVerify(archive, expectedVersion, work, name))
        return error;
    const QString candidate = work + QLatin1Char('/') + name;
    // There is no download quarantine mark to clear on this platform.

    const QString backup = parent + QStringLiteral("/.Lumetta-backup-") + uuidText() + QStringLiteral(".app");
    QString reason;
    // The running process keeps executing after its bundle is renamed, since a rename does not
    // affect files already open.
    if (!move(running, backup, &reason))
        return UpdateError{Kind::installFailed, QStringLiteral("备份当前应用失败：") + reason};
    // When the candidate cannot take the bundle's place, the backup is renamed back, with no
    // reason requested.
    if (!move(candidate, running, &reason)) {
        move(backup, running, nullptr);
        return UpdateError{Kind::installFailed, QStringLiteral("替换应用失败：") + reason};
    }
    // The new build waits for this process to end rather than handing its
    // arguments to it as the one instance of the session.
    const QStringList arguments{QStringLiteral("--wait-for-pid"), QString::number(QCoreApplication::applicationPid())};
    // On launch failure the new build moves into the work folder, which the guard deletes, and the
    // backup returns to the bundle's path.
    if (!launch(AppBundle::executablePath(running), arguments)) {
        const QString failed = work + QStringLiteral("/Lumetta-failed-") + uuidText() + QStringLiteral(".app");
        move(running, failed, nullptr);
        move(backup, running, nullptr);
        return UpdateError{Kind::installFailed, QStringLiteral("新版本无法启动，已恢复当前版本")};
    }
    // The backup is removed only once the new build has started.
    FolderTree::remove(backup);
    return std::nullopt;
}
