// Packaging tool: signs a bundle, packs it into an update archive and writes
// the feed that offers it.
//   lumetta-sign sign BUNDLE KEY.pem
//   lumetta-sign archive BUNDLE OUT.zip
//   lumetta-sign manifest VERSION URL ZIP [NOTES]
#include "update/BundleSignature.h"
#include "update/UpdateManifest.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every entry under the bundle's own name, folders first, modes and links as they are.
bool writeArchive(const fs::path& bundle, const fs::path& output)
{
    // The writer is freed by archive_write_free on every return, the early false ones included.
    std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_new(), archive_write_free);
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), output.c_str()) != ARCHIVE_OK)
        return false;
    // The bundle folder comes first, and sorting whole paths puts each folder before its contents,
    // since a parent path is a prefix of its children's.
    std::vector<fs::path> paths{bundle};
    for (const auto& entry : fs::recursive_directory_iterator(bundle))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const fs::path& path : paths) {
        // symlink_status looks at a link itself, so links are stored as links, not as what they
        // point to.
        const fs::file_status status = fs::symlink_status(path);
        // Names start at the bundle's own name: for bundle out/Lumetta.app, the file
        // out/Lumetta.app/Contents/x becomes Lumetta.app/Contents/x, and the bundle itself, whose
        // relative path is ".", normalizes to Lumetta.app/.
        const std::string name = (bundle.filename() / fs::relative(path, bundle)).lexically_normal().string();
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.c_str());
        // Only the permission bits are kept; the entry's type is set below.
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(status.permissions()) & 07777);
        std::string bytes;
        if (fs::is_symlink(status)) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), fs::read_symlink(path).c_str());
        } else if (fs::is_directory(status)) {
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            std::ifstream in(path, std::ios::binary);
            // Each regular file is read whole into memory; an empty one gets a header with size 0
            // and no data write.
            bytes.assign(std::istreambuf_iterator<char>(in), {});
            archive_entry_set_size(entry.get(), la_int64_t(bytes.size()));
        }
        if (archive_write_header(out.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // A short data write fails the whole archive.
        if (!bytes.empty() && archive_write_data(out.get(), bytes.data(), bytes.size()) != la_ssize_t(bytes.size()))
            return false;
    }
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

int usage()
{
    std::fputs("usage: lumetta-sign sign BUNDLE KEY.pem | archive BUNDLE OUT.zip | manifest VERSION URL ZIP [NOTES]\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == QLatin1String("sign") && arguments.size() == 3)
        return BundleSignature::sign(arguments[1], arguments[2]) ? 0 : 1;
    if (command == QLatin1String("archive") && arguments.size() == 3)
        return writeArchive(fs::path(argv[2]), fs::path(argv[3])) ? 0 : 1;
    if (command == QLatin1String("manifest") && (arguments.size() == 4 || arguments.size() == 5)) {
        QFile zip(arguments[3]);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // An unreadable ZIP exits 1 with nothing printed.
        if (!zip.open(QIODevice::ReadOnly) || !hash.addData(&zip))
            return 1;
        // The entry holds the version, the URL, the lowercase hex SHA-256 of the ZIP and its size
        // in bytes; the remaining fields start empty.
        UpdateManifest manifest{arguments[1], arguments[2], QString::fromLatin1(hash.result().toHex()), zip.size(), {}, {}, {}};
        if (arguments.size() == 5)
            manifest.notes = arguments[4];
        // The encoded manifest goes to stdout, followed by a newline.
        std::fwrite(manifest.encode().constData(), 1, manifest.encode().size(), stdout);
        std::fputc('\n', stdout);
        return 0;
    }
    // Any other command, or a wrong argument count, prints the usage line and exits 2.
    return usage();
}
