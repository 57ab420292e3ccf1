/*
 * Tests AtomicFile, which replaces a file's contents whole or not at all. After a write the target
 * either holds all of the new bytes, keeping its permissions and its symbolic links, or keeps its
 * old bytes, with no temporary left in the folder. FullDisk supplies full file systems and
 * ReadOnlyFolder locked ones. The helpers read contents and list entries by raw bytes, so
 * leftovers and names that are not UTF-8 show up. Batch stages files as temporaries beside their
 * targets and replaces them on commit; leaving it uncommitted removes them.
 */
#include "platform/AtomicFile.h"

#include "FullDisk.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using TestSupport::FullDisk;

namespace {

// A sidecar another program wrote: it must never be torn or emptied.
const QByteArray foreignSidecar =
    "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\" xmp:Label=\"Red\"/>"
    "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

// Native bytes of a path, for the POSIX calls that take char*.
QByteArray native(const QString& path) { return FilePath::toNative(path); }

// Read by bytes, so names that are not UTF-8 are reached too; nullopt when absent.
std::optional<QByteArray> contents(const QString& path)
{
    // O_CLOEXEC keeps the descriptor from leaking into any child process.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    ssize_t size;
    while ((size = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, size);
    ::close(fd);
    return bytes;
}

// Every name in the folder, hidden ones included, as bytes: a leftover
// temporary shows here.
QList<QByteArray> entries(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(native(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir's order is unspecified, so names are sorted to compare against fixed lists.
    std::sort(names.begin(), names.end());
    return names;
}

mode_t permissions(const QString& path)
{
    struct stat info {};
    ::stat(native(path).constData(), &info);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type.
    return info.st_mode & 07777;
}

// A folder no one may write to, a read-only file system for root (whom
// permission bits do not stop), as on a memory card with its lock switched on.
class ReadOnlyFolder {
public:
    // chmod 0555 is enough for an ordinary user. If the folder is still writable, as for root, it
    // is bind-mounted onto itself and that mount is remounted read-only.
    explicit ReadOnlyFolder(const QString& path)
        : m_path(native(path))
    {
        ::chmod(m_path.constData(), 0555);
        if (::access(m_path.constData(), W_OK) == 0 && ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0) {
            m_bound = true;
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        }
    }
    // The unmount comes first, because chmod on the read-only mount would fail.
    ~ReadOnlyFolder()
    {
        if (m_bound)
            ::umount(m_path.constData());
        ::chmod(m_path.constData(), 0755);
    }
    // Decided by access() after both steps, so a caller can skip where neither step worked.
    bool isReadOnly() const { return ::access(m_path.constData(), W_OK) != 0; }

private:
    QByteArray m_path;
    // Set only when the bind mount succeeded, so only then does the destructor unmount.
    bool m_bound = false;
};

} // namespace

class AtomicFileTest : public QObject {
    Q_OBJECT

private slots:
    void replacesAndCreatesFiles()
    {
        QTemporaryDir dir;
        const QString existing = dir.path() + QStringLiteral("/IMG_0001.xmp");
        const QString created = dir.path() + QStringLiteral("/IMG_0002.xmp");
        QVERIFY(TestSupport::writeFile(existing, foreignSidecar));
        // This mode must survive the replacement.
        QCOMPARE(::chmod(native(existing).constData(), 0640), 0);

        QVERIFY(AtomicFile::write(existing, "rated"));
        QVERIFY(AtomicFile::write(created, "new"));
        QCOMPARE(contents(existing), QByteArray("rated"));
        QCOMPARE(permissions(existing), mode_t(0640));
        QCOMPARE(contents(created), QByteArray("new"));
        // Only the two targets remain; no temporary is left.
        QCOMPARE(entries(dir.path()), QList<QByteArray>({"IMG_0001.xmp", "IMG_0002.xmp"}));
    }

    void fullDiskLeavesTargetIntact()
    {
        // A 64 KiB file system holding the sidecar, with the rest of its space used up by fill()
        // before the write.
        FullDisk disk(64 * 1024);
        QVERIFY(disk.isValid());
        const QString sidecar = disk.path() + QStringLiteral("/IMG_0001.xmp");
        QVERIFY(TestSupport::writeFile(sidecar, foreignSidecar));
        QVERIFY(disk.fill());

        // The replacement is the same length as the existing file, yet it still fails on the full
        // disk and leaves the old bytes in place.
        QVERIFY(!AtomicFile::write(sidecar, QByteArray(foreignSidecar).replace("Rating=\"2\"", "Rating=\"5\"")));
        QCOMPARE(contents(sidecar), foreignSidecar);
        QCOMPARE(entries(disk.path()), QList<QByteArray>({"IMG_0001.xmp"}));
    }

    void writesWhatFits_data()
    {
        QTest::addColumn<qint64>("extra");
        QTest::addColumn<bool>("stored");
        QTest::newRow("exactly the space left") << qint64(0) << true;
        QTest::newRow("one byte more") << qint64(1) << false;
    }
    void writesWhatFits()
    {
        QFETCH(qint64, extra);
        QFETCH(bool, stored);
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        FullDisk disk(16 * page);
        QVERIFY(disk.isValid());
        // One page stays free: a write of exactly one page fits, and one byte more fails without
        // leaving any file.
        QVERIFY(disk.fill(page));

        const QString path = disk.path() + QStringLiteral("/ratings.json");
        const QByteArray bytes(page + extra, '7');
        QCOMPARE(AtomicFile::write(path, bytes), stored);
        QCOMPARE(contents(path), stored ? std::optional(bytes) : std::nullopt);
        // Success leaves only the target; failure leaves the folder empty.
        QCOMPARE(entries(disk.path()).size(), stored ? 1 : 0);
    }

    void readOnlyFolderLeavesTargetIntact()
    {
        QTemporaryDir dir;
        const QString sidecar = dir.path() + QStringLiteral("/IMG_0001.xmp");
        QVERIFY(TestSupport::writeFile(sidecar, foreignSidecar));
        const ReadOnlyFolder locked(dir.path());
        // Where the folder cannot be locked, as for root without mount rights, the test is skipped
        // rather than failed.
        if (!locked.isReadOnly())
            QSKIP("cannot make a folder read-only here (root without mount permission)");

        QVERIFY(!AtomicFile::write(sidecar, "rated"));
        QCOMPARE(contents(sidecar), foreignSidecar);
        QCOMPARE(entries(dir.path()), QList<QByteArray>({"IMG_0001.xmp"}));
    }

    void nameThatIsNotUtf8IsWrittenAtItsBytes()
    {
        QTemporaryDir dir;
        // \xe9 alone is not valid UTF-8; fromNative keeps the byte so the name reaches the file
        // system unchanged.
        const QString path = dir.path() + QLatin1Char('/') + FilePath::fromNative("caf\xe9.xmp");
        QVERIFY(AtomicFile::write(path, "first"));
        QVERIFY(AtomicFile::write(path, "second"));
        // The second write replaces the first under the same bytes, leaving one entry.
        QCOMPARE(entries(dir.path()), QList<QByteArray>({"caf\xe9.xmp"}));
        QCOMPARE(contents(path), QByteArray("second"));
        TestSupport::removeTree(dir.path());
    }

    void writesThroughSymbolicLinks()
    {
        // Relative links, as a sidecar shared between two folders would have.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("card")) && QDir(dir.path()).mkpath(QStringLiteral("shared")));
        const QString existing = dir.path() + QStringLiteral("/shared/IMG_0001.xmp");
        QVERIFY(TestSupport::writeFile(existing, foreignSidecar));
        QCOMPARE(::chmod(native(existing).constData(), 0600), 0);
        const QString card = dir.path() + QStringLiteral("/card/");
        // The links are relative to card/, so ../shared reaches the shared folder; the second link
        // dangles until it is written.
        QCOMPARE(::symlink("../shared/IMG_0001.xmp", native(card + QStringLiteral("IMG_0001.xmp")).constData()), 0);
        QCOMPARE(::symlink("../shared/IMG_0002.xmp", native(card + QStringLiteral("IMG_0002.xmp")).constData()), 0);

        QVERIFY(AtomicFile::write(card + QStringLiteral("IMG_0001.xmp"), "rated"));
        QVERIFY(AtomicFile::write(card + QStringLiteral("IMG_0002.xmp"), "new"));
        // Both links stay links pointing into shared/. The existing file there gets the new bytes
        // and keeps mode 0600.
        QCOMPARE(QFileInfo(card + QStringLiteral("IMG_0001.xmp")).symLinkTarget(), existing);
        QCOMPARE(QFileInfo(card + QStringLiteral("IMG_0002.xmp")).symLinkTarget(),
                 dir.path() + QStringLiteral("/shared/IMG_0002.xmp"));
        QCOMPARE(contents(existing), QByteArray("rated"));
        QCOMPARE(permissions(existing), mode_t(0600));
        QCOMPARE(contents(dir.path() + QStringLiteral("/shared/IMG_0002.xmp")), QByteArray("new"));
        QCOMPARE(entries(dir.path() + QStringLiteral("/shared")), QList<QByteArray>({"IMG_0001.xmp", "IMG_0002.xmp"}));
    }

    void loopOfLinksIsNotReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/loop.xmp");
        // A link to itself never resolves, so the write must fail and the link must stay a link.
        QCOMPARE(::symlink("loop.xmp", native(path).constData()), 0);
        QVERIFY(!AtomicFile::write(path, "rated"));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    void batchReplacesTheFilesItCouldWrite_data()
    {
        // A few files are flushed one by one, many with one flush of the file system.
        QTest::addColumn<int>("newFiles");
        QTest::newRow("few") << 0;
        QTest::newRow("many") << 20;
    }
    void batchReplacesTheFilesItCouldWrite()
    {
        QFETCH(int, newFiles);
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        FullDisk disk(64 * page);
        QVERIFY(disk.isValid());
        const QString a = disk.path() + QStringLiteral("/a.xmp");
        const QString b = disk.path() + QStringLiteral("/b.xmp");
        const QString c = disk.path() + QStringLiteral("/c.xmp");
        for (const QString& path : {a, b, c})
            QVERIFY(TestSupport::writeFile(path, foreignSidecar));

        AtomicFile::Batch batch;
        QStringList expected{a};
        // a is staged while space remains; in the "many" row new files are staged as well.
        QVERIFY(batch.stage(a, "a rated"));
        for (int i = 0; i < newFiles; ++i) {
            // Zero-padded to two digits: n00, n01 and so on.
            expected.append(disk.path() + QStringLiteral("/n%1.xmp").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY(batch.stage(expected.last(), "new"));
        }
        // With one page left, staging two pages for b fails, but the small c still fits.
        QVERIFY(disk.fill(page));
        QVERIFY(!batch.stage(b, QByteArray(2 * page, 'b')));
        QVERIFY(batch.stage(c, "c rated"));
        expected.append(c);
        // Staging alone leaves the target untouched.
        QCOMPARE(contents(a), foreignSidecar);

        // commit returns the replaced paths in staging order, without b.
        QCOMPARE(batch.commit(), expected);
        QCOMPARE(contents(a), QByteArray("a rated"));
        QCOMPARE(contents(b), foreignSidecar);
        QCOMPARE(contents(c), QByteArray("c rated"));
        // The three originals plus the new files; b's failed staging left nothing behind.
        QCOMPARE(entries(disk.path()).size(), 3 + newFiles); // no temporary left
    }

    void batchNotCommittedLeavesNothing()
    {
        QTemporaryDir dir;
        const QString existing = dir.path() + QStringLiteral("/a.xmp");
        QVERIFY(TestSupport::writeFile(existing, foreignSidecar));
        {
            AtomicFile::Batch batch;
            QVERIFY(batch.stage(existing, "rated"));
            QVERIFY(batch.stage(dir.path() + QStringLiteral("/b.xmp"), "new"));
            // Staging writes a temporary for each file beside it: a.xmp plus two staged files.
            QCOMPARE(entries(dir.path()).size(), 3);
        }
        // Leaving scope without commit removes both temporaries, and the original is kept.
        QCOMPARE(contents(existing), foreignSidecar);
        QCOMPARE(entries(dir.path()), QList<QByteArray>({"a.xmp"}));
    }
};

QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_atomicfile.moc"
