/*
 * Supplies the self-update tests with fixtures built by external tools and libarchive.
 * TestAuthority::make runs openssl to create a certificate authority and a server certificate, and
 * HttpsServer serves on loopback with that certificate. Call trustOnly() before a client connects,
 * so that its sockets accept the server. SigningKey makes Ed25519 keys the same way. makeBundle
 * writes a bundle tree, entriesOf turns such a tree into Entry records, writeZip packs them, and
 * dropCentralDirectory damages the resulting zip.
 */
#pragma once

// What the self-update tests share: a certificate authority and an HTTPS
// server on loopback, Ed25519 key pairs, bundles and zip archives.

#include "update/BundleSignature.h"
#include "update/UpdateError.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QtEndian>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <memory>

namespace UpdateSupport {

// An outcome as QCOMPARE shows it: "ok", or the error's kind and text.
inline QString outcome(const std::optional<UpdateError>& error)
{
    // The kind is printed as its integer value followed by the localized text, so a comparison
    // fails on either one; an empty optional gives "ok".
    return error ? QString::number(int(error->kind)) + QStringLiteral(" ") + error->localizedDescription()
                 : QStringLiteral("ok");
}

// Runs openssl in `folder` so that the relative file names in `arguments` resolve there. It waits
// up to 30 seconds and returns true only on a normal exit with code 0; a missing binary or a
// timeout also gives false.
inline bool runOpenSSL(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels); // read by no one: quiet unless it fails
    process.start(QStringLiteral("openssl"), arguments);
    const bool ok = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                    && process.exitCode() == 0;
    if (!ok)
        qWarning("openssl failed: %s", process.readAll().constData());
    return ok;
}

// Gives an empty array when the file cannot be opened, which the callers' null checks on
// certificates and keys then catch.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A throw-away authority and a server certificate it signed for localhost and 127.0.0.1.
struct TestAuthority {
    QSslCertificate certificate;
    QSslCertificate serverCertificate;
    QSslKey serverKey;

    // Runs three openssl steps in order: a self-signed P-256 authority valid for two days, then a
    // key and request for CN=localhost, then the authority signing that request with the extension
    // file. With name "ca" the files are ca-ca.pem/.key, ca-server.key/.csr/.pem and ca.ext in
    // `folder`. Returns nullopt when any step fails or any result does not parse.
    static std::optional<TestAuthority> make(const QString& folder, const QString& name = QStringLiteral("ca"))
    {
        const QString ca = name + QStringLiteral("-ca");
        const QString server = name + QStringLiteral("-server");
        // Only the third openssl step reads this file, through -extfile. Its subjectAltName is
        // what lets clients accept both localhost and 127.0.0.1.
        QFile extensions(folder + QLatin1Char('/') + name + QStringLiteral(".ext"));
        if (!extensions.open(QIODevice::WriteOnly)
            || extensions.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n") < 0)
            return std::nullopt;
        extensions.close();
        // -nodes leaves the keys unencrypted, so QSslKey can read them without a passphrase.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes")};
        if (!runOpenSSL(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                            + QStringList{QStringLiteral("-keyout"), ca + QStringLiteral(".key"), QStringLiteral("-out"),
                                          ca + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                          QStringLiteral("-subj"), QStringLiteral("/CN=Lumetta Test ") + name,
                                          QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                          QStringLiteral("-addext"),
                                          QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                        folder)
            || !runOpenSSL(QStringList{QStringLiteral("req")} + ec
                               + QStringList{QStringLiteral("-keyout"), server + QStringLiteral(".key"),
                                             QStringLiteral("-out"), server + QStringLiteral(".csr"),
                                             QStringLiteral("-subj"), QStringLiteral("/CN=localhost")},
                           folder)
            || !runOpenSSL({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                            server + QStringLiteral(".csr"), QStringLiteral("-CA"), ca + QStringLiteral(".pem"),
                            QStringLiteral("-CAkey"), ca + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"),
                            QStringLiteral("-out"), server + QStringLiteral(".pem"), QStringLiteral("-days"),
                            QStringLiteral("2"), QStringLiteral("-extfile"), name + QStringLiteral(".ext")},
                           folder))
            return std::nullopt;
        TestAuthority authority;
        authority.certificate = QSslCertificate(readAll(folder + QLatin1Char('/') + ca + QStringLiteral(".pem")));
        authority.serverCertificate = QSslCertificate(readAll(folder + QLatin1Char('/') + server + QStringLiteral(".pem")));
        authority.serverKey = QSslKey(readAll(folder + QLatin1Char('/') + server + QStringLiteral(".key")), QSsl::Ec);
        if (authority.certificate.isNull() || authority.serverCertificate.isNull() || authority.serverKey.isNull())
            return std::nullopt;
        return authority;
    }

    // This process trusts this authority alone, not the system's store.
    void trustOnly() const
    {
        // Starts from the current default so the other settings stay. Replacing the CA list drops
        // the system store for every later socket in the process that uses the default
        // configuration.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates({certificate});
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
};

// Answers GET requests from a table of paths; one request per connection.
class HttpsServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
    };
    // Keyed by request path; a path without an entry is answered with 404 and "not found".
    // `requested` collects each served path in order of arrival.
    QHash<QString, Response> routes;
    QStringList requested;

    // listen() is given no port, so the system picks a free one on loopback; url() reads it back.
    // VerifyNone stops the server from asking clients for certificates.
    explicit HttpsServer(const TestAuthority& authority)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(authority.serverCertificate);
        configuration.setPrivateKey(authority.serverKey);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            // Drains every queued connection, since one signal can stand for several.
            while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection()))
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(m_server.serverPort()).arg(path);
    }

private:
    void serve(QSslSocket* socket)
    {
        // Shared so the buffer outlives each call of the lambda and gathers request bytes across
        // several readyRead signals.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
            request->append(socket->readAll());
            // Answers only once the whole header block has arrived; request bodies are ignored.
            if (!request->contains("\r\n\r\n"))
                return;
            // The second space-separated token of the request line: "GET /a?b HTTP/1.1" gives
            // "/a?b", so a query string must be part of the route key.
            const QString path = QString::fromLatin1(request->split(' ').value(1));
            requested.append(path);
            const Response response = routes.value(path, Response{404, "not found"});
            // The reason phrase is never checked. "Connection: close" matches the single request
            // per connection.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nConnection: close\r\n";
            // A 304 carries neither a body nor a Content-Length.
            if (response.status != 304)
                head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            socket->write(head + "\r\n" + (response.status == 304 ? QByteArray() : response.body));
            socket->disconnectFromHost();
        });
    }

    QSslServer m_server;
};

// An Ed25519 key pair: the private key's PEM file and the 32 public bytes.
struct SigningKey {
    QString privateKeyFile;
    QByteArray publicKey;

    // First generates an Ed25519 private key in PEM, then exports its public half as DER. The DER
    // form ends with the raw 32-byte key after a fixed prefix, so taking the last 32 bytes yields
    // the public key.
    static std::optional<SigningKey> make(const QString& folder, const QString& name = QStringLiteral("signing"))
    {
        const QString pem = name + QStringLiteral(".pem");
        const QString der = name + QStringLiteral(".pub.der");
        if (!runOpenSSL({QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                         QStringLiteral("-out"), pem},
                        folder)
            || !runOpenSSL({QStringLiteral("pkey"), QStringLiteral("-in"), pem, QStringLiteral("-pubout"),
                            QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), der},
                           folder))
            return std::nullopt;
        return SigningKey{folder + QLatin1Char('/') + pem, readAll(folder + QLatin1Char('/') + der).right(32)};
    }
};

inline bool writeText(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QFile file(path);
    // Truncates an existing file, so no old bytes remain.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // An empty permission set means the file keeps whatever the open gave it; otherwise every bit
    // is replaced.
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

inline QByteArray infoPlist(const QString& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleExecutable</key>\n\t<string>Lumetta</string>\n"
           "\t<key>CFBundleShortVersionString</key>\n\t<string>"
           + version.toUtf8() + "</string>\n</dict>\n</plist>\n";
}

// A bundle whose executable is a script: "--version" prints `reportedVersion`;
// started by the installer with "--wait-for-pid PID", it leaves the file
// "launched" beside the bundle naming its version.
inline bool makeBundle(const QString& bundle, const QString& version, const QString& reportedVersion = {})
{
    // isNull rather than isEmpty, so an explicit "" makes "--version" report an empty version
    // instead of falling back to `version`.
    const QString said = reportedVersion.isNull() ? version : reportedVersion;
    // $0 is bundle/Contents/MacOS/Lumetta, so its dirname followed by ../../.. is the folder
    // holding the bundle; "launched" lands beside the bundle.
    const QByteArray script = "#!/bin/sh\n"
                              "case \"$1\" in\n"
                              "--version) echo 'Lumetta " + said.toUtf8() + "' ;;\n"
                              "--wait-for-pid) echo '" + version.toUtf8() + "' > \"$(dirname \"$0\")/../../../launched\" ;;\n"
                              "esac\n";
    // The executable gets mode 0755 so the installer can start it.
    return QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"))
           && QDir().mkpath(bundle + QStringLiteral("/Contents/Resources"))
           && writeText(bundle + QStringLiteral("/Contents/Info.plist"), infoPlist(version))
           && writeText(bundle + QStringLiteral("/Contents/Resources/notes.txt"), "release " + version.toUtf8())
           && writeText(bundle + QStringLiteral("/Contents/MacOS/Lumetta"), script,
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                            | QFile::ReadOther | QFile::ExeOther);
}

// One entry of a hand-made archive.
struct Entry {
    QByteArray name;
    QByteArray data = {};
    // By default an Entry is a regular file with mode 0644; directories and links change `type`.
    mode_t type = AE_IFREG;
    int permissions = 0644;
    QByteArray linkTarget = {};
    // A file of this many zero bytes instead of `data`.
    qint64 zeros = 0;
};

inline bool writeZip(const QString& path, const QList<Entry>& entries)
{
    // Entries are written in list order. Only opening, each header and closing are checked; the
    // results of the data writes are ignored.
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    // A one-megabyte block is reused for zero-filled entries: zeros = 2.5 MiB is written as 1 MiB,
    // 1 MiB, then 0.5 MiB.
    const QByteArray zeroBlock(1 << 20, '\0');
    for (const Entry& entry : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> header(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(header.get(), entry.name.constData());
        archive_entry_set_filetype(header.get(), entry.type);
        archive_entry_set_perm(header.get(), entry.permissions);
        if (entry.type == AE_IFLNK)
            archive_entry_set_symlink(header.get(), entry.linkTarget.constData());
        if (entry.type == AE_IFREG)
            archive_entry_set_size(header.get(), entry.zeros ? entry.zeros : entry.data.size());
        if (archive_write_header(out.get(), header.get()) != ARCHIVE_OK)
            return false;
        if (!entry.data.isEmpty())
            archive_write_data(out.get(), entry.data.constData(), entry.data.size());
        for (qint64 left = entry.zeros; left > 0; left -= zeroBlock.size())
            archive_write_data(out.get(), zeroBlock.constData(), std::min<qint64>(left, zeroBlock.size()));
    }
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

// Cuts a zip's central directory off, so that a reader has only the local
// headers, which leave an entry's sizes to a descriptor after its data.
inline bool dropCentralDirectory(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = file.readAll();
    // The last end-of-central-directory signature is used. Bytes 16 to 19 after it hold the
    // central directory's offset, little-endian, and truncating there removes both the directory
    // and that record.
    const qsizetype end = bytes.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    return end >= 0 && file.resize(qFromLittleEndian<quint32>(bytes.constData() + end + 16));
}

// The bytes of every file under `folder`, as their sizes tell.
inline qint64 bytesUnder(const QString& folder)
{
    qint64 total = 0;
    // Throws when `folder` is missing. Linked folders are not descended into, but is_regular_file
    // follows links, so a link to a file adds its target's size.
    for (const auto& item : std::filesystem::recursive_directory_iterator(QFile::encodeName(folder).toStdString())) {
        if (item.is_regular_file())
            total += qint64(item.file_size());
    }
    return total;
}

// The entries of a folder tree under its own name, as the packaging tool writes them.
inline QList<Entry> entriesOf(const QString& folder)
{
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(folder).toStdString());
    QList<Entry> entries;
    // The root itself is listed first as an entry of its own.
    std::vector<fs::path> paths{root};
    for (const auto& item : fs::recursive_directory_iterator(root))
        paths.push_back(item.path());
    // Sorting puts each folder before its contents, since a parent path sorts before every path it
    // prefixes.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        // symlink_status describes a link itself rather than its target, so links are stored as
        // links.
        const fs::file_status status = fs::symlink_status(path);
        // Names start with the root's own folder name: for root ".../Lumetta.app", a file inside
        // gives "Lumetta.app/Contents/Info.plist". The root gives "Lumetta.app/." normalized to
        // "Lumetta.app/".
        Entry entry{QByteArray::fromStdString((root.filename() / fs::relative(path, root)).lexically_normal().string())};
        // Keeps the permission, setuid, setgid and sticky bits.
        entry.permissions = int(status.permissions()) & 07777;
        if (fs::is_symlink(status)) {
            entry.type = AE_IFLNK;
            entry.linkTarget = QByteArray::fromStdString(fs::read_symlink(path).string());
        } else if (fs::is_directory(status)) {
            entry.type = AE_IFDIR;
            // Folder names end in a slash. The root's normalized name already has one, so the
            // check keeps it from doubling.
            if (!entry.name.endsWith('/'))
                entry.name += '/';
        } else {
            entry.data = readAll(QString::fromStdString(path.string()));
        }
        entries.append(entry);
    }
    return entries;
}

} // namespace UpdateSupport
