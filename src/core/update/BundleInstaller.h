#pragma once

#include "ArchiveExtractor.h"
#include "UpdateError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Puts a downloaded build in place of the running bundle: unpack beside it,
// check the bundle's name, version, signature and that it starts, keep the
// running bundle as a hidden backup, swap, start the new build and roll back
// when it cannot start. Blocks its thread; touches no user interface.
class BundleInstaller {
public:
    // The running bundle, none when not running from one (`AppBundle::running`).
    std::optional<QString> bundle;
    // The key update bundles must be signed with (32 bytes); the build's own by default.
    QByteArray publicKey;
    ArchiveExtractor::Limits limits;
    // Moves a file or folder within one file system (rename), with the reason on failure.
    std::function<bool(const QString& from, const QString& to, QString* error)> move;
    // Starts a program without waiting for it; false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> launch;

    BundleInstaller();

    // Whether this user cannot replace the running bundle: it or the folder
    // holding it is not writable (installed by the system's package manager,
    // say). False when not running from a bundle.
    bool bundleIsReadOnly() const;

    // Unpacks the archive into `folder` and checks the bundle found there under
    // `bundleName`: its executable, its version text against `expectedVersion`,
    // its signature, and that it starts and names that version. Swaps nothing.
    std::optional<UpdateError> unpackAndVerify(const QString& archive, const QString& expectedVersion,
                                               const QString& folder, const QString& bundleName) const;

    // The whole sequence; on success the new build is running (waiting for this
    // process to end) and the backup is gone. On failure the running bundle is
    // where it was.
    std::optional<UpdateError> install(const QString& archive, const QString& expectedVersion) const;

    static constexpr int versionCheckTimeoutMs = 10'000;
};
