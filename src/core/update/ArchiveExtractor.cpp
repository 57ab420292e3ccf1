/*
 * Unpacks a zip archive with libarchive, checking each entry before it is written. `extract` reads
 * headers in order and refuses anything but plain files, folders and links that stay inside. It
 * rewrites each entry's path to an absolute one under the destination's canonical path and narrows
 * its permissions. It then writes the header and, for files, the data through `copyData`, which
 * counts bytes against a budget shared by all entries.
 */
#include "ArchiveExtractor.h"

#include "LinkTarget.h"

#include "platform/FilePath.h"
#include "platform/UniqueFd.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace ArchiveExtractor {

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// A relative path of at most `maxDepth` components, none of them ".", ".." or empty.
bool isPlainRelative(const QByteArray& path, int maxDepth)
{
    if (path.isEmpty() || path.startsWith('/'))
        return false;
    QByteArray trimmed = path;
    if (trimmed.endsWith('/'))
        trimmed.chop(1); // folders are stored with a trailing slash
    const QList<QByteArray> parts = trimmed.split('/');
    // Example: "a/./b" and "a//b" are refused for their "." and empty parts;
    // "Lumetta.app/Contents/" counts as two components.
    return parts.size() <= maxDepth && std::none_of(parts.begin(), parts.end(), [](const QByteArray& part) {
        return part.isEmpty() || part == "." || part == "..";
    });
}

bool copyData(archive* in, archive* out, qint64& total, qint64 limit)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        const int status = archive_read_data_block(in, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK)
            return false;
        // Bytes are counted before the block is written, so a block that would pass the budget
        // never reaches the disk.
        total += qint64(size);
        if (total > limit)
            return false;
        if (archive_write_data_block(out, block, size, offset) != ARCHIVE_OK)
            return false;
    }
}

} // namespace

bool extract(const QString& archivePath, const QString& destination, const Limits& limits)
{
    // Entries are written under the destination's real path, so that the
    // writer's check for links along the way sees no link of our own making.
    const QByteArray root = FilePath::toNative(FilePath::canonical(destination));
    Reader in(archive_read_new(), archive_read_free);
    Writer out(archive_write_disk_new(), archive_write_free);
    if (!in || !out)
        return false;
    archive_read_support_format_zip(in.get());
    // The names of the original paths are checked below before they are made
    // absolute (what ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS would refuse here).
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
    archive_write_disk_set_standard_lookup(out.get());
    const UniqueFd file(::open(FilePath::toNative(archivePath).constData(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!file.isValid() || ::fstat(file.get(), &status) != 0
        || archive_read_open_fd(in.get(), file.get(), 64 * 1024) != ARCHIVE_OK)
        return false;
    // Example: a 10 MB archive gets min(1 GiB, 200 MB) = 200 MB for all its entries together.
    const qint64 budget = std::min(limits.maxTotalBytes, qint64(status.st_size) * limits.maxExpansion);

    qsizetype count = 0;
    qint64 total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(in.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // The count is raised before the comparison, so entry number maxEntries + 1 is the first
        // one refused.
        if (status != ARCHIVE_OK || ++count > limits.maxEntries)
            return false;
        const char* rawPath = archive_entry_pathname(entry);
        const QByteArray path = rawPath ? QByteArray(rawPath) : QByteArray();
        // A missing name becomes an empty path and is refused with the rest; hard links are
        // refused whatever their target.
        if (!isPlainRelative(path, limits.maxDepth) || archive_entry_hardlink(entry))
            return false;
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            // The link target is judged against the entry's relative path, before that path is
            // made absolute below.
            if (!target || !LinkTarget::staysInside(path, target))
                return false;
        } else if (type == AE_IFREG) {
            // The declared size is checked against what remains of the budget; an entry without a
            // declared size is held only by the running count in copyData.
            if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > budget - total)
                return false;
            // Masking with 0755 drops set-id, sticky and group and other write bits, and keeps the
            // execute bits.
            archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        } else if (type == AE_IFDIR) {
            archive_entry_set_perm(entry, 0755);
        } else {
            return false;
        }
        // The path is rewritten only after every check on the original relative path has passed.
        archive_entry_set_pathname(entry, (root + '/' + path).constData());
        archive_entry_set_uid(entry, 0);
        archive_entry_set_gid(entry, 0);
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            return false;
        if (type == AE_IFREG && !copyData(in.get(), out.get(), total, budget))
            return false;
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return false;
    }
    // An archive with no entries ends here with nothing written and counts as success; the writer
    // may finish some folder attributes at close, so its status counts too.
    return archive_write_close(out.get()) == ARCHIVE_OK;
}

} // namespace ArchiveExtractor
