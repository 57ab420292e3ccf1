/*
 * Tests BundleInstaller, BundleSignature and ArchiveExtractor on real bundles built in temporary
 * folders. setup creates a running bundle at version 1.0.0 and an installer aimed at it that
 * trusts the test public key. archive builds a 2.0.0 bundle, signs it, spoils it before or after
 * signing as asked, and packs it as a zip beside the running bundle's folder. Install tests
 * compare the outcome with an expected UpdateError and inspect what remains next to the running
 * bundle through leftovers. Other tests swap the installer's move or launch hooks to force
 * failures mid-swap, or drive the signature and extractor directly with depth, size, mode and
 * entry-count limits.
 */
#include "platform/FilePath.h"
#include "update/AppBundle.h"
#include "update/BundleInstaller.h"
#include "update/BundleSignature.h"

#include "TestSupport.h"
#include "UpdateSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace UpdateSupport;
using Kind = UpdateError::Kind;

namespace {

// How a test spoils the new bundle before (or after) it is signed and packed.
enum class Spoil {
    none,
    dotDotEntry,
    absoluteEntry,
    linkOutOfBundle,
    zipBomb,
    deepTree,
    // The bundle's own version then differs from the 2.0.0 that install is asked for, while the
    // signature over it stays valid.
    versionWithTrailingSpace,
    // Files are altered after signing, so the archive unpacks without trouble but its contents no
    // longer match the signature.
    changedAfterSigning,
    extraFileAfterSigning,
    otherKey,
    renamedBundle,
    // makeBundle gets 1.9.9 as its third argument while the bundle version stays 2.0.0; this build
    // is refused with verificationFailed.
    wrongReportedVersion,
};

} // namespace

// Registers Spoil with Qt's meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Spoil)

class TestBundleInstaller : public QObject {
    Q_OBJECT

    QTemporaryDir m_keys;
    // Made once in initTestCase; every installer from setup trusts only this pair's public key.
    SigningKey m_key;
    // A second pair whose signatures must be refused.
    SigningKey m_otherKey;

    // A folder holding the running bundle (version 1.0.0), and the installer for it.
    struct Setup {
        // The pointer keeps Setup movable, so setup() can return it by value; the folder and the
        // bundle inside it are removed when Setup is destroyed.
        std::unique_ptr<QTemporaryDir> folder = std::make_unique<QTemporaryDir>();
        QString running;
        BundleInstaller installer;
    };

    Setup setup() const
    {
        Setup s;
        // The running bundle sits in apps/, so leftovers lists its siblings without seeing the
        // staging folder or update.zip, which archive writes one level up.
        s.running = s.folder->path() + QStringLiteral("/apps/Lumetta.app");
        QDir().mkpath(s.folder->path() + QStringLiteral("/apps"));
        makeBundle(s.running, QStringLiteral("1.0.0"));
        s.installer.bundle = s.running;
        s.installer.publicKey = m_key.publicKey;
        // The first limit caps the entry count, as refusesTooManyEntriesAndRepeats shows with 10
        // and 20; the second is 16 << 20 = 16,777,216.
        s.installer.limits = {1000, 16 << 20};
        return s;
    }

    // The archive of a new bundle (2.0.0), spoilt as asked.
    QString archive(const QString& folder, Spoil spoil) const
    {
        // The new bundle is built here and removed after packing, so only update.zip is left
        // beside apps/.
        const QString staging = folder + QStringLiteral("/staging");
        const QString name = spoil == Spoil::renamedBundle ? QStringLiteral("Other.app") : QStringLiteral("Lumetta.app");
        const QString bundle = staging + QLatin1Char('/') + name;
        makeBundle(bundle, spoil == Spoil::versionWithTrailingSpace ? QStringLiteral("2.0.0 ") : QStringLiteral("2.0.0"),
                   spoil == Spoil::wrongReportedVersion ? QStringLiteral("1.9.9") : QString());
        BundleSignature::sign(bundle, spoil == Spoil::otherKey ? m_otherKey.privateKeyFile : m_key.privateKeyFile);
        if (spoil == Spoil::changedAfterSigning)
            writeText(bundle + QStringLiteral("/Contents/Resources/notes.txt"), "release 2.0.1");
        if (spoil == Spoil::extraFileAfterSigning)
            writeText(bundle + QStringLiteral("/Contents/MacOS/payload"), "#!/bin/sh\n", QFile::ReadOwner | QFile::ExeOwner);
        // Entries are read back from the signed bundle; the spoils below append entries the
        // signature never covered, and each must make unpacking fail.
        QList<Entry> entries = entriesOf(bundle);
        // An absolute path into the test folder; refusesEverySpoiltArchive checks that nothing was
        // ever created there.
        const QByteArray escapee = QFile::encodeName(folder) + "/escaped";
        if (spoil == Spoil::dotDotEntry)
            entries.append(Entry{"Lumetta.app/../../escaped", "x"});
        if (spoil == Spoil::absoluteEntry)
            entries.append(Entry{escapee, "x"});
        if (spoil == Spoil::linkOutOfBundle)
            entries.append(Entry{"Lumetta.app/Contents/Resources/passwd", {}, AE_IFLNK, 0777, "../../../../../../../etc/passwd"});
        if (spoil == Spoil::zipBomb)
            entries.append(Entry{"Lumetta.app/Contents/Resources/zeros", {}, AE_IFREG, 0644, {}, qint64(64) << 20});
        if (spoil == Spoil::deepTree)
            entries.append(Entry{"Lumetta.app/Contents/Resources/" + QByteArray("d/").repeated(3000) + "leaf", "x"});
        const QString zip = folder + QStringLiteral("/update.zip");
        writeZip(zip, entries);
        QDir(staging).removeRecursively();
        return zip;
    }

    static QStringList leftovers(const QString& running)
    {
        // Hidden entries are listed too, so a dot-named backup or working folder would show up;
        // sorting makes the result independent of directory order.
        QStringList names = QDir(FilePath::folderOf(running)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_keys.isValid());
        // Both pairs live in m_keys, which lasts for the whole run.
        auto key = SigningKey::make(m_keys.path(), QStringLiteral("good"));
        auto other = SigningKey::make(m_keys.path(), QStringLiteral("other"));
        QVERIFY(key && other);
        m_key = *key;
        m_otherKey = *other;
    }

    void installsSwapsAndRelaunches()
    {
        Setup s = setup();
        const QString zip = archive(s.folder->path(), Spoil::none);
        // outcome maps an optional UpdateError to comparable text; comparing with
        // outcome(std::nullopt) asserts that the install succeeded.
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome(std::nullopt));
        QCOMPARE(AppBundle::shortVersion(s.running), QStringLiteral("2.0.0"));
        QVERIFY(BundleSignature::verify(s.running, m_key.publicKey));
        // The new build was started, asked to wait for this process; the backup and the working folder are gone.
        const QString launched = s.folder->path() + QStringLiteral("/apps/launched");
        // Made by the shell's redirection before the version is written in it: wait for the text.
        QTRY_COMPARE(readAll(launched), QByteArray("2.0.0\n"));
        // Only the new bundle and the file its launch wrote remain beside it.
        QCOMPARE(leftovers(s.running), (QStringList{QStringLiteral("Lumetta.app"), QStringLiteral("launched")}));
    }

    void refusesEverySpoiltArchive_data()
    {
        QTest::addColumn<Spoil>("spoil");
        QTest::addColumn<UpdateError>("error");
        // Every archive-shape spoil is expected to fail while unpacking; the three signature rows
        // share one expected error.
        const UpdateError unzip{Kind::unzipFailed};
        const UpdateError signature{Kind::verificationFailed, QStringLiteral("新包签名校验未通过")};
        QTest::newRow("../ entry") << Spoil::dotDotEntry << unzip;
        QTest::newRow("absolute entry") << Spoil::absoluteEntry << unzip;
        QTest::newRow("link out of the bundle") << Spoil::linkOutOfBundle << unzip;
        QTest::newRow("zip bomb") << Spoil::zipBomb << unzip;
        QTest::newRow("folders nested past PATH_MAX") << Spoil::deepTree << unzip;
        // The expected message embeds the bundle version with its trailing space, so two spaces
        // precede the following word.
        QTest::newRow("version with a trailing space")
            << Spoil::versionWithTrailingSpace
            << UpdateError{Kind::verificationFailed, QStringLiteral("包内版本 2.0.0  与清单版本 2.0.0 不一致")};
        QTest::newRow("signature over other bytes") << Spoil::changedAfterSigning << signature;
        QTest::newRow("extra file") << Spoil::extraFileAfterSigning << signature;
        QTest::newRow("signed with another key") << Spoil::otherKey << signature;
        QTest::newRow("bundle named differently")
            << Spoil::renamedBundle
            << UpdateError{Kind::verificationFailed, QStringLiteral("解包后未找到 Lumetta.app 或可执行文件")};
        QTest::newRow("build that names another version")
            << Spoil::wrongReportedVersion << UpdateError{Kind::verificationFailed, QStringLiteral("新版本无法启动")};
    }

    void refusesEverySpoiltArchive()
    {
        QFETCH(Spoil, spoil);
        QFETCH(UpdateError, error);
        Setup s = setup();
        const QString zip = archive(s.folder->path(), spoil);
        // Taken before install so that any change a failed install makes to the running bundle, a
        // mode or link included, breaks the comparison below.
        const QByteArray before = *BundleSignature::listing(s.running);
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome(error));
        // The running build is untouched, nothing was started, nothing is left beside it or outside.
        QCOMPARE(*BundleSignature::listing(s.running), before);
        QCOMPARE(leftovers(s.running), QStringList{QStringLiteral("Lumetta.app")});
        // Guards the absolute and ../ entries: neither may have landed in the test folder.
        QVERIFY(!QFile::exists(s.folder->path() + QStringLiteral("/escaped")));
    }

    // The replaced build is removed however deep its folders nest, past PATH_MAX too.
    void replacedBundleGoesAtAnyDepth()
    {
        Setup s = setup();
        // With 3000 levels under the running bundle, its deepest paths exceed PATH_MAX, so the
        // replaced build cannot be deleted by full-path calls on those files.
        QVERIFY(TestSupport::makeDeepTree(FilePath::toNative(s.running + QStringLiteral("/Contents/Resources/deep")), 3000, "leaf"));
        const QString zip = archive(s.folder->path(), Spoil::none);
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome(std::nullopt));
        QTRY_VERIFY(QFile::exists(s.folder->path() + QStringLiteral("/apps/launched")));
        const QStringList left = leftovers(s.running);
        // Leftovers are read first and the tree removed before QCOMPARE, which returns early on
        // failure and would otherwise leave the deep tree behind.
        TestSupport::removeTree(s.folder->path());
        QCOMPARE(left, (QStringList{QStringLiteral("Lumetta.app"), QStringLiteral("launched")}));
    }

    // The bundle of a system package belongs to root: another user cannot replace it.
    void bundleOfAnotherUserIsReadOnly()
    {
        // A default installer has no bundle path and reports not read-only.
        QVERIFY(!BundleInstaller().bundleIsReadOnly()); // not running from a bundle
        Setup s = setup();
        QVERIFY(!s.installer.bundleIsReadOnly());
        if (::geteuid() != 0)
            QSKIP("needs root to own the bundle as another user");
        // Owner rwx and others only r-x, no group bits: once privileges are dropped, the folder
        // holding the bundle can be read but not written.
        QVERIFY(QFile::setPermissions(s.folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                            | QFile::ReadOther | QFile::ExeOther));
        // asUnprivilegedUser yields nullopt when root cannot be dropped, which skips the test
        // rather than failing it.
        const std::optional<bool> readOnly = TestSupport::asUnprivilegedUser([&s] { return s.installer.bundleIsReadOnly(); });
        if (!readOnly)
            QSKIP("root's privileges cannot be dropped here");
        QVERIFY(*readOnly);
    }

    void failedSecondMoveRestoresTheRunningBundle()
    {
        Setup s = setup();
        const QString zip = archive(s.folder->path(), Spoil::none);
        int moves = 0;
        // Keeps the installer's own move so that every call except the second reaches it.
        const auto rename = s.installer.move;
        s.installer.move = [&moves, rename](const QString& from, const QString& to, QString* error) {
            // The first move goes through, so the failure strikes after the running bundle has
            // already been moved once; the checks below demand it back at 1.0.0 with nothing
            // beside it.
            if (++moves == 2) {
                *error = QStringLiteral("设备上没有空间");
                return false;
            }
            return rename(from, to, error);
        };
        // The hook's error text is carried into the expected message after the installer's own
        // prefix.
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome((UpdateError{Kind::installFailed, QStringLiteral("替换应用失败：设备上没有空间")})));
        QCOMPARE(AppBundle::shortVersion(s.running), QStringLiteral("1.0.0"));
        QCOMPARE(leftovers(s.running), QStringList{QStringLiteral("Lumetta.app")});
    }

    void failedLaunchRestoresTheRunningBundle()
    {
        Setup s = setup();
        const QString zip = archive(s.folder->path(), Spoil::none);
        QString started;
        // Records the program and reports failure, so install must undo the swap it has already
        // made.
        s.installer.launch = [&started](const QString& program, const QStringList&) {
            started = program;
            return false;
        };
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome((UpdateError{Kind::installFailed, QStringLiteral("新版本无法启动，已恢复当前版本")})));
        // The launch targets the executable at the running bundle's own path.
        QCOMPARE(started, AppBundle::executablePath(s.running));
        QCOMPARE(AppBundle::shortVersion(s.running), QStringLiteral("1.0.0"));
        QCOMPARE(leftovers(s.running), QStringList{QStringLiteral("Lumetta.app")});
    }

    void failedBackupChangesNothing()
    {
        Setup s = setup();
        const QString zip = archive(s.folder->path(), Spoil::none);
        // Every move fails, the first one included, so nothing is renamed.
        s.installer.move = [](const QString&, const QString&, QString* error) {
            *error = QStringLiteral("权限不够");
            return false;
        };
        QCOMPARE(outcome(s.installer.install(zip, QStringLiteral("2.0.0"))), outcome((UpdateError{Kind::installFailed, QStringLiteral("备份当前应用失败：权限不够")})));
        QCOMPARE(AppBundle::shortVersion(s.running), QStringLiteral("1.0.0"));
        QCOMPARE(leftovers(s.running), QStringList{QStringLiteral("Lumetta.app")});
    }

    void outsideABundleNothingIsTouched()
    {
        // The test runs from the build tree, which is no bundle.
        BundleInstaller installer;
        // bundle is an optional path that stays empty outside a bundle, and install then answers
        // notBundled.
        QVERIFY(!installer.bundle);
        QTemporaryDir folder;
        QCOMPARE(outcome(installer.install(archive(folder.path(), Spoil::none), QStringLiteral("2.0.0"))), outcome(UpdateError{Kind::notBundled}));
    }

    void signatureCoversModesAndLinks()
    {
        QTemporaryDir folder;
        const QString bundle = folder.path() + QStringLiteral("/Lumetta.app");
        QVERIFY(makeBundle(bundle, QStringLiteral("1.0.0")));
        // A relative link that stays inside the bundle is allowed and becomes part of what is
        // signed.
        QVERIFY(QFile::link(QStringLiteral("notes.txt"), bundle + QStringLiteral("/Contents/Resources/link")));
        QVERIFY(BundleSignature::sign(bundle, m_key.privateKeyFile));
        QVERIFY(BundleSignature::verify(bundle, m_key.publicKey));
        QVERIFY(!BundleSignature::verify(bundle, m_otherKey.publicKey));
        // The executable bit is part of what is signed.
        QFile notes(bundle + QStringLiteral("/Contents/Resources/notes.txt"));
        QVERIFY(notes.setPermissions(notes.permissions() | QFile::ExeOwner));
        QVERIFY(!BundleSignature::verify(bundle, m_key.publicKey));
        // Back to a plain 0644 mode, verify passes again, so only the changed mode had broken it.
        QVERIFY(notes.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(BundleSignature::verify(bundle, m_key.publicKey));
        // A link may be retargeted without changing any file.
        QVERIFY(QFile::remove(bundle + QStringLiteral("/Contents/Resources/link")));
        QVERIFY(QFile::link(QStringLiteral("../Info.plist"), bundle + QStringLiteral("/Contents/Resources/link")));
        QVERIFY(!BundleSignature::verify(bundle, m_key.publicKey));
        // A link out of the bundle has no place in a signed one at all.
        QVERIFY(QFile::remove(bundle + QStringLiteral("/Contents/Resources/link")));
        QVERIFY(QFile::link(QStringLiteral("../../../outside"), bundle + QStringLiteral("/Contents/Resources/link")));
        // listing yields nullopt for a bundle with a link that leaves it, and sign refuses as
        // well.
        QVERIFY(!BundleSignature::listing(bundle));
        QVERIFY(!BundleSignature::sign(bundle, m_key.privateKeyFile));
    }

    void unpackingKeepsExecutableBitsAndDropsSetId()
    {
        QTemporaryDir folder;
        const QString zip = folder.path() + QStringLiteral("/a.zip");
        // run asks for 04777, setuid plus rwx for everyone; data asks for 0666.
        QVERIFY(writeZip(zip, {Entry{"a/", {}, AE_IFDIR, 0777}, Entry{"a/run", "#!/bin/sh\n", AE_IFREG, 04777},
                               Entry{"a/data", "d", AE_IFREG, 0666}}));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/out")));
        QVERIFY(ArchiveExtractor::extract(zip, folder.path() + QStringLiteral("/out")));
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(folder.path() + QStringLiteral("/out/a/run")).constData(), &status), 0);
        // Setuid and group/other write are dropped: 04777 becomes 0755.
        QCOMPARE(status.st_mode & 07777, mode_t(0755));
        QCOMPARE(::stat(QFile::encodeName(folder.path() + QStringLiteral("/out/a/data")).constData(), &status), 0);
        // The 0022 bits are masked off, so data passes whether it was kept at 0666 or reduced to
        // 0644 by the umask.
        QCOMPARE(status.st_mode & 07777 & ~mode_t(0022), mode_t(0644));
    }

    // Folders nested deeper than a bundle's are refused before any signature
    // check walks them; a tree past PATH_MAX does not exhaust the stack.
    void signatureRefusesTreesDeeperThanABundle_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("listed");
        // Contents/Resources/deep is the third level below the bundle's top.
        QTest::newRow("as deep as a bundle may be") << AppBundle::maxDepth - 3 << true;
        // Accepting maxDepth - 3 and refusing maxDepth - 2 pins the limit to exactly one level.
        QTest::newRow("one level deeper") << AppBundle::maxDepth - 2 << false;
        QTest::newRow("past PATH_MAX") << 20000 << false;
    }

    void signatureRefusesTreesDeeperThanABundle()
    {
        QFETCH(int, depth);
        QFETCH(bool, listed);
        QTemporaryDir folder;
        const QString bundle = folder.path() + QStringLiteral("/Lumetta.app");
        QVERIFY(makeBundle(bundle, QStringLiteral("1.0.0")));
        QVERIFY(TestSupport::makeDeepTree(FilePath::toNative(bundle + QStringLiteral("/Contents/Resources/deep")), depth, "leaf"));
        // All three results are taken before removeTree, and removal precedes the comparisons so
        // that a failing QCOMPARE cannot leave a tree past PATH_MAX behind.
        const bool signedIt = BundleSignature::sign(bundle, m_key.privateKeyFile);
        const bool verified = BundleSignature::verify(bundle, m_key.publicKey);
        const bool wasListed = BundleSignature::listing(bundle).has_value();
        TestSupport::removeTree(folder.path());
        QCOMPARE(wasListed, listed);
        QCOMPARE(signedIt, listed);
        QCOMPARE(verified, listed);
    }

    // Unpacked bytes may be at most 20 times the archive's own: a bomb is
    // refused at the entry that passes that, whether its size is declared up
    // front (nothing of it is written) or only after its data, in a streamed
    // archive (writing stops at the budget).
    void zipBombsStopAtTheBudget_data()
    {
        QTest::addColumn<bool>("streamed");
        QTest::newRow("declared size") << false;
        QTest::newRow("streamed, size after the data") << true;
    }

    void zipBombsStopAtTheBudget()
    {
        QFETCH(bool, streamed);
        QTemporaryDir folder;
        const QString zip = folder.path() + QStringLiteral("/bomb.zip");
        QVERIFY(writeZip(zip, {Entry{"a/", {}, AE_IFDIR, 0755}, Entry{"a/first", "1"},
                               Entry{"a/zeros", {}, AE_IFREG, 0644, {}, qint64(64) << 20}, Entry{"a/after", "2"}}));
        if (streamed)
            QVERIFY(dropCentralDirectory(zip));
        const QString out = folder.path() + QStringLiteral("/out");
        QVERIFY(QDir().mkpath(out));
        QVERIFY(!ArchiveExtractor::extract(zip, out));
        // The budget is the archive's size times maxExpansion; with the factor of 20 named above,
        // a 100,000-byte zip allows 2,000,000 bytes.
        const qint64 budget = QFileInfo(zip).size() * ArchiveExtractor::Limits().maxExpansion;
        const qint64 written = bytesUnder(out);
        QVERIFY2(written <= budget, qPrintable(QStringLiteral("%1 bytes written, budget %2").arg(written).arg(budget)));
        if (!streamed)
            QCOMPARE(written, qint64(1));
        QVERIFY(!QFile::exists(out + QStringLiteral("/a/after")));
    }

    void refusesTooManyEntriesAndRepeats()
    {
        QTemporaryDir folder;
        QList<Entry> entries;
        // Twenty one-byte files: a limit of 10 refuses the archive and a limit of 20 accepts it,
        // so the cap is inclusive.
        for (int i = 0; i < 20; ++i)
            entries.append(Entry{"f" + QByteArray::number(i), "x"});
        const QString zip = folder.path() + QStringLiteral("/many.zip");
        QVERIFY(writeZip(zip, entries));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/strict")));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/enough")));
        QVERIFY(!ArchiveExtractor::extract(zip, folder.path() + QStringLiteral("/strict"), {10, 1 << 20}));
        QVERIFY(ArchiveExtractor::extract(zip, folder.path() + QStringLiteral("/enough"), {20, 1 << 20}));
        // An entry given twice does not replace the first.
        const QString twice = folder.path() + QStringLiteral("/twice.zip");
        QVERIFY(writeZip(twice, {Entry{"run", "good"}, Entry{"run", "evil"}}));
        QVERIFY(QDir().mkpath(folder.path() + QStringLiteral("/twice")));
        // The repeated name makes extraction fail, yet the first entry's content stays on disk.
        QVERIFY(!ArchiveExtractor::extract(twice, folder.path() + QStringLiteral("/twice")));
        QCOMPARE(readAll(folder.path() + QStringLiteral("/twice/run")), QByteArray("good"));
    }
};

QTEST_GUILESS_MAIN(TestBundleInstaller)
#include "tst_bundleinstaller.moc"
