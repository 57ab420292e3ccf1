#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The bundle's signature: Ed25519 over a canonical listing of every file,
// folder and link in the bundle (relative path, mode, SHA-256 of the bytes or
// of the link's target), so that any file added, missing or changed breaks it.
// The signature itself lives in the bundle at `signaturePath` and is the one
// entry the listing leaves out.
namespace BundleSignature {

inline constexpr char signaturePath[] = "Contents/_CodeSignature/Ed25519";

// One line per entry, sorted by path bytes: "<type> <mode> <sha256|-> <path>\n".
// None when the tree holds something a bundle may not: a device, a FIFO, a
// name with a line feed, or a link that leads out of the bundle.
std::optional<QByteArray> listing(const QString& bundle);

// Signs with the private key in a PEM file; false when the key or the bundle
// cannot be read, or the signature not written.
bool sign(const QString& bundle, const QString& privateKeyFile);

// True when the bundle's signature is valid for `publicKey` (32 raw bytes).
bool verify(const QString& bundle, const QByteArray& publicKey);

} // namespace BundleSignature
