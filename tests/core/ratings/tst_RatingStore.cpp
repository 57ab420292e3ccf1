/*
 * Tests RatingStore, which keeps the ratings and colour labels of images in ratings.json and
 * labels.json, mirrors them into XMP sidecars written in the background, and answers images
 * without a stored entry from sidecars and embedded marks. init gives each slot a fresh temporary
 * folder; every store in a slot uses storePath inside it, and waitForWrites is called before files
 * on disk are inspected. The binary is also its own helper process: main dispatches on the first
 * argument to a loop that is killed while saving, or to a one-shot rating or label.
 */
#include "FullDisk.h"
#include "LegacyNames.h"
#include "TestSupport.h"

#include "platform/FilePath.h"
#include "platform/NativeFile.h"

#include "ratings/RatingStore.h"
#include "ratings/ChangeJournal.h"
#include "ratings/XMPSidecar.h"
#include "ratings/SidecarWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Re-running this binary with it makes the child that is killed while saving.
const QString saveLoopArgument = QStringLiteral("--save-loop");
// ... and with these, another process that rates or labels one image and quits.
const QString rateArgument = QStringLiteral("--rate");
// runRate compares against this one to choose setLabel; the rate argument falls through to
// setRating.
const QString labelArgument = QStringLiteral("--label");
// How many images the save-loop child rates in each round, and how many the parent expects in
// every saved file.
constexpr int loopImageCount = 50;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes, which the checks use to mean no file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString loopImage(const QString& root, int index)
{
    // Indexes carry no zero padding, so 3 gives img3.jpg; the child and the parent build the same
    // names from this.
    return root + QStringLiteral("/photos/img%1.jpg").arg(index);
}

QString loopStorePath(const QString& root) { return root + QStringLiteral("/data/ratings.json"); }

// The child: rates every image again and again until it is killed.
int runSaveLoop(const QString& root)
{
    QList<QString> images;
    for (int i = 0; i < loopImageCount; ++i)
        images.append(loopImage(root, i));
    // The store file lies directly under root/data, not at storePath(), because the child has no
    // temporary folder of its own.
    RatingStore store(loopStorePath(root));
    for (int round = 0;; ++round) {
        // round % 5 + 1 cycles through 1 to 5, so each save sets every image to one value in that
        // range, which is what the parent checks for.
        store.setRating(round % 5 + 1, images);
        if (round == 0) {
            // The parent kills this process from now on: the first file must be there to check.
            store.waitForWrites();
            // The parent waits for this line with waitForReadyRead; the flush is needed because
            // stdout into a pipe is buffered.
            std::fputs("saving\n", stdout);
            std::fflush(stdout);
        }
    }
}

// The other process: rates or labels one image and ends, saving on its way out.
int runRate(const QString& argument, const QString& storePath, int value, const QString& image)
{
    // A store of its own on the given file, so this change is written beside the entries saved by
    // the test's running store.
    RatingStore store(storePath);
    if (argument == labelArgument)
        store.setLabel(ColourLabel(value), {image});
    else
        store.setRating(value, {image});
    // The store is destroyed on return, which finishes its saves before the parent reads the exit
    // code.
    return 0;
}

QByteArray fileBytes(const QString& path)
{
    QFile file;
    // Used for files whose names are not UTF-8; it opens through NativeFile::openForReading, and a
    // failed open gives empty bytes.
    return NativeFile::openForReading(file, path) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot gets a fresh temporary folder from init, and every ratings file, image and sidecar it
// uses lies below that folder.
class TestRatingStore : public QObject {
    Q_OBJECT

signals:
    // Emitted from the store's onSidecarRatingsRead hook, so a QSignalSpy can see reads that
    // happen in the background.
    void sidecarRatingsRead();

private:
    // Replaced in init before every slot; destroying the old QTemporaryDir removes the previous
    // slot's folder with all its files.
    std::unique_ptr<QTemporaryDir> m_dir;

    // The folder holding ratings.json is not made here: writeStoreFile or the store's first save
    // creates it.
    QString storePath() const { return m_dir->filePath(QStringLiteral("data/Lumetta/ratings.json")); }

    // An empty image file in the photos folder, by canonical path.
    QString image(const QString& name) const
    {
        // The photos folder is made on demand, and an existing file is kept, so asking twice for
        // one name returns the same path.
        QDir(m_dir->path()).mkpath(QStringLiteral("photos"));
        const QString path = m_dir->filePath(QStringLiteral("photos/") + name);
        if (!QFile::exists(path))
            TestSupport::writeFile(path);
        // The canonical path resolves any links in the temporary folder's location, so it matches
        // the keys the store writes.
        return QFileInfo(path).canonicalFilePath();
    }

    void writeStoreFile(const QByteArray& bytes) const
    {
        // The data folder does not exist in a fresh temporary folder, so it is made before the
        // file is written.
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QVERIFY(TestSupport::writeFile(storePath(), bytes));
    }

    QJsonObject storedObject() const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(readAll(storePath()), &error);
        // An unparsable file or one that is not an object comes back as an object with one
        // unparsable member holding the raw text, so a failed QCOMPARE shows what was on disk.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {{QStringLiteral("unparsable"), QString::fromUtf8(readAll(storePath()))}};
        return document.object();
    }

    // As a folder load does: sidecars are read in the background, never by rating().
    static void readAhead(RatingStore& store, const QList<QString>& urls)
    {
        // The stop callback always answers false, so every listed image is read.
        store.preloadSidecarRatings(urls, [] { return false; });
    }

    QStringList setAsideFiles() const
    {
        // Lists the copies that a store makes of an undecodable ratings file, which lie beside it
        // under names starting ratings.json.corrupt-.
        return QFileInfo(storePath()).dir().entryList({QStringLiteral("ratings.json.corrupt-*")}, QDir::Files);
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void defaultFileURL()
    {
        QCOMPARE(RatingStore::defaultFileURL(),
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Lumetta/ratings.json"));
    }

    void undecodableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Cut off before the closing brace, so this is not JSON at all.
        QTest::newRow("not JSON") << QByteArray("{\"/p/a.jpg\": 3");
        QTest::newRow("array") << QByteArray("[3]");
        // One member that is not a number spoils the whole file, even with good numbers around it;
        // a 7 alone would only be dropped.
        QTest::newRow("text among numbers") << QByteArray("{\"%1\": 3, \"b\": 0, \"c\": 7, \"d\": \"x\"}");
        QTest::newRow("fraction") << QByteArray("{\"%1\": 3, \"b\": 1.5}");
        // A number far too large for a 64-bit integer.
        QTest::newRow("beyond 64 bits") << QByteArray("{\"%1\": 3, \"b\": 1e30}");
        // An empty file also counts as undecodable.
        QTest::newRow("empty") << QByteArray();
    }

    void undecodableFileIsSetAside()
    {
        QFETCH(QByteArray, contents);
        const QString rated = image(QStringLiteral("a.jpg"));
        // %1 becomes the real image path, so the rows with a valid 3 for it would give a rating if
        // members were read one by one; the 0 expected below shows that the whole file is refused.
        contents.replace("%1", rated.toUtf8());
        writeStoreFile(contents);

        RatingStore store(storePath());
        QCOMPARE(store.rating(rated), 0);
        QCOMPARE(readAll(storePath()), contents); // reading alone changes nothing

        const QString other = image(QStringLiteral("b.jpg"));
        store.setRating(2, {other});
        store.waitForWrites();
        // The first save replaces the file with only the new entry, and the old contents move to
        // one set-aside copy with their bytes unchanged.
        QCOMPARE(storedObject(), QJsonObject({{other, 2}}));
        const QStringList aside = setAsideFiles();
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(storePath()).dir().filePath(aside.first())), contents);

        store.setRating(3, {other}); // set aside once, not on every save
        store.waitForWrites();
        QCOMPARE(setAsideFiles().size(), 1);
    }

    void membersOutsideTheRangeAreDropped()
    {
        const QString three = image(QStringLiteral("three.jpg"));
        const QString zero = image(QStringLiteral("zero.jpg"));
        const QString seven = image(QStringLiteral("seven.jpg"));
        const QString rejected = image(QStringLiteral("rejected.jpg"));
        const QString minusTwo = image(QStringLiteral("minusTwo.jpg"));
        // 7 and -2 lie outside the range -1 to 5, and 0 is no rating, so these three read as 0.
        writeStoreFile(QJsonDocument(QJsonObject({{three, 3}, {zero, 0}, {seven, 7}, {rejected, -1}, {minusTwo, -2}})).toJson());

        RatingStore store(storePath());
        QCOMPARE(store.rating(three), 3);
        QCOMPARE(store.rating(zero), 0);
        QCOMPARE(store.rating(seven), 0);
        QCOMPARE(store.rating(rejected), -1);
        QCOMPARE(store.rating(minusTwo), 0);

        const QString other = image(QStringLiteral("other.jpg"));
        store.setRating(1, {other});
        store.waitForWrites();
        // The next save writes only members in range, so zero, seven and minusTwo are gone, and
        // nothing is set aside because the file as a whole decoded.
        QCOMPARE(storedObject(), QJsonObject({{three, 3}, {rejected, -1}, {other, 1}}));
        QVERIFY(setAsideFiles().isEmpty());
    }

    void setRatingClampsSavesAndMirrors_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stars");
        // Values above 5 are clamped to 5.
        QTest::newRow("9 counts as 5") << 9 << 5;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0 clears") << 0 << 0;
        QTest::newRow("-1 rejects") << -1 << -1;
        // -1 is the only negative value kept; anything lower clears like 0.
        QTest::newRow("below -1 clears") << -4 << 0;
    }

    void setRatingClampsSavesAndMirrors()
    {
        QFETCH(int, value);
        QFETCH(int, stars);
        const QString kept = image(QStringLiteral("kept.jpg"));
        const QString changed = image(QStringLiteral("IMG_1.CR2"));
        {
            RatingStore store(storePath());
            // Both images get 4 first, so kept shows that a change to one image leaves the other's
            // entry alone.
            store.setRating(4, {kept, changed});
            store.setRating(value, {changed});
            QCOMPARE(store.rating(changed), stars);
            store.waitForWrites();
        }
        // A cleared image has no member in the file at all, rather than a 0.
        const QJsonObject expected =
            stars != 0 ? QJsonObject({{kept, 4}, {changed, stars}}) : QJsonObject({{kept, 4}});
        QCOMPARE(storedObject(), expected);
        // The sidecar of IMG_1.CR2 takes the file's stem with .xmp in place of its extension.
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/IMG_1.xmp"));
        QCOMPARE(readAll(sidecar), stars != 0 ? XMPSidecar::templateText(stars).toUtf8() : QByteArray());
        // Clearing removes the sidecar the store wrote, so the file is gone rather than empty.
        QCOMPARE(QFile::exists(sidecar), stars != 0);

        RatingStore reloaded(storePath());
        QCOMPARE(reloaded.rating(changed), stars);
        QCOMPARE(reloaded.rating(kept), 4);
    }

    void sidecarRatingIsCachedUntilCleared()
    {
        const QString photo = image(QStringLiteral("p.jpg"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/p.xmp"));
        const QString pinned = image(QStringLiteral("pinned.jpg"));
        QVERIFY(TestSupport::writeFile(sidecar, XMPSidecar::templateText(4).toUtf8()));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/pinned.xmp")),
                                       XMPSidecar::templateText(5).toUtf8()));
        // p.xmp holds 4 and pinned.xmp holds 5, while the ratings file stores 2 for pinned.
        writeStoreFile(QJsonDocument(QJsonObject({{pinned, 2}})).toJson());

        RatingStore store(storePath());
        QCOMPARE(store.rating(photo), 0); // not read on the caller's thread
        QSignalSpy read(this, &TestRatingStore::sidecarRatingsRead);
        // The hook emits this test's own signal, so the spy records each background read.
        store.onSidecarRatingsRead = [this] { emit sidecarRatingsRead(); };
        QTRY_COMPARE(store.rating(photo), 4); // read in the background on demand
        QVERIFY(!read.isEmpty());
        QCOMPARE(store.rating(pinned), 2); // the ratings file wins over the sidecar

        QVERIFY(TestSupport::writeFile(sidecar, XMPSidecar::templateText(2).toUtf8()));
        readAhead(store, {photo});
        // The sidecar now says 2, but the read-ahead answers the cached 4 without reading the file
        // again.
        QCOMPARE(store.rating(photo), 4);
        store.clearSidecarCache();
        readAhead(store, {photo});
        // Only after clearSidecarCache does the next read-ahead read the file and see the 2.
        QCOMPARE(store.rating(photo), 2);
    }

    // darktable and digiKam name a sidecar after the whole file (IMG_1.CR2.xmp):
    // read after ours, value by value, and edited along with ours only where it exists.
    void sidecarOfTheWholeFileName()
    {
        // Builds a whole-name sidecar in a foreign layout: the rating as an attribute, the label
        // as a list entry, and an extra version attribute that an edit has to keep.
        const auto darktable = [](const QString& rating, int label) {
            return QStringLiteral("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 4.4.0-Exiv2\">\n"
                                  " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                                  "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                                  "    xmlns:darktable=\"http://darktable.sf.net/\" xmp:Rating=\"%1\" darktable:xmp_version=\"5\">\n"
                                  "   <darktable:colorlabels>\n    <rdf:Seq>\n     <rdf:li>%2</rdf:li>\n    </rdf:Seq>\n"
                                  "   </darktable:colorlabels>\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n")
                .arg(rating)
                .arg(label)
                .toUtf8();
        };
        const QString both = image(QStringLiteral("IMG_1.CR2"));
        const QString wholeOnly = image(QStringLiteral("IMG_2.NEF"));
        const QString none = image(QStringLiteral("IMG_3.CR2"));
        const QString bothWhole = m_dir->filePath(QStringLiteral("photos/IMG_1.CR2.xmp"));
        const QString wholeOnlyWhole = m_dir->filePath(QStringLiteral("photos/IMG_2.NEF.xmp"));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/IMG_1.xmp")), XMPSidecar::templateText(4).toUtf8()));
        QVERIFY(TestSupport::writeFile(bothWhole, darktable(QStringLiteral("2"), 1)));
        // IMG_1.CR2 has both sidecars, ours at 4 and the whole-name one at 2 with label 1;
        // IMG_2.NEF has only a whole-name one at -1 with label 3; IMG_3.CR2 has none.
        QVERIFY(TestSupport::writeFile(wholeOnlyWhole, darktable(QStringLiteral("-1"), 3)));

        RatingStore store(storePath());
        readAhead(store, {both, wholeOnly, none});
        QCOMPARE(store.rating(both), 4); // ours first
        // Our template carries no label, so the label comes from the whole-name sidecar, where 1
        // reads as yellow.
        QCOMPARE(store.label(both), ColourLabel::yellow); // only theirs has a label
        QCOMPARE(store.rating(wholeOnly), -1);
        // With no sidecar of ours, both values come from the whole-name one; its label 3 reads as
        // blue.
        QCOMPARE(store.label(wholeOnly), ColourLabel::blue);
        QCOMPARE(store.rating(none), 0);

        store.setRating(5, {both, none});
        store.setLabel(ColourLabel::red, {both, none});
        // Setting 0 on the image that has only a whole-name sidecar checks that clearing strips
        // the rating from it.
        store.setRating(0, {wholeOnly});
        store.waitForWrites();
        const QString edited = QString::fromUtf8(readAll(bothWhole));
        QCOMPARE(XMPSidecar::values(edited)->rating, 5);
        QCOMPARE(XMPSidecar::values(edited)->label, ColourLabel::red);
        // The edit keeps the foreign attributes that the store does not own.
        QVERIFY(edited.contains(QLatin1String("darktable:xmp_version=\"5\"")));
        // Clearing removes the rating from the whole-name sidecar but keeps the file.
        QCOMPARE(XMPSidecar::values(QString::fromUtf8(readAll(wholeOnlyWhole)))->rating, std::nullopt);
        // Ours is made when missing; theirs never is.
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("photos/IMG_3.CR2.xmp"))));
        // IMG_3 had no sidecar, so one was made under the stem name holding the new 5.
        QCOMPARE(XMPSidecar::values(QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("photos/IMG_3.xmp")))))->rating, 5);
    }

    // The first source with a value gives it, rating and label each on its own:
    // the ratings files, our sidecar, the whole-name sidecar, then what the
    // file carries inside.
    void marksComeFromTheFirstSourceWithOne_data()
    {
        QTest::addColumn<int>("stored");    // 0: no entry
        QTest::addColumn<int>("stem");      // IMG.xmp's rating, 0: none
        QTest::addColumn<int>("wholeName"); // IMG.CR2.xmp's rating
        QTest::addColumn<int>("expectedRating");
        QTest::addColumn<ColourLabel>("expectedLabel");
        // Inside the file: rated 3, labelled blue; the whole-name sidecar labels purple.
        QTest::newRow("inside only") << 0 << 0 << 0 << 3 << ColourLabel::blue;
        // The whole-name -1 beats the 3 inside the file, and the label comes from the same
        // sidecar's purple.
        QTest::newRow("whole name over inside") << 0 << 0 << -1 << -1 << ColourLabel::purple;
        // Our 2 wins the rating, but our template has no label, so the whole-name purple still
        // gives it.
        QTest::newRow("ours over whole name") << 0 << 2 << -1 << 2 << ColourLabel::purple;
        QTest::newRow("ours over inside") << 0 << 5 << 0 << 5 << ColourLabel::blue;
        // The stored 1 wins the rating; the ratings file holds no label, so purple still comes
        // from the whole-name sidecar.
        QTest::newRow("ratings file over all") << 1 << 2 << -1 << 1 << ColourLabel::purple;
    }

    void marksComeFromTheFirstSourceWithOne()
    {
        QFETCH(int, stored);
        QFETCH(int, stem);
        QFETCH(int, wholeName);
        QFETCH(int, expectedRating);
        QFETCH(ColourLabel, expectedLabel);
        const QString raw = image(QStringLiteral("IMG_1.CR2"));
        // A zero in a column means that source is not written, so the rows differ only in which
        // sources exist.
        if (stem != 0)
            QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/IMG_1.xmp")),
                                           XMPSidecar::templateText(stem).toUtf8()));
        if (wholeName != 0)
            QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/IMG_1.CR2.xmp")),
                                           XMPSidecar::templateText(wholeName, ColourLabel::purple).toUtf8()));
        if (stored != 0)
            writeStoreFile(QJsonDocument(QJsonObject({{raw, stored}})).toJson());

        RatingStore store(storePath());
        // Embedded marks are handed in directly, as if read from inside the file: rating 3, label
        // blue.
        store.setEmbeddedMarks({{raw, {3, ColourLabel::blue}}});
        readAhead(store, {raw});
        QCOMPARE(store.rating(raw), expectedRating);
        QCOMPARE(store.label(raw), expectedLabel);
        // A value set here wins at once, a cleared one reads as cleared.
        store.setRating(0, {raw});
        store.setLabel(ColourLabel::none, {raw});
        QCOMPARE(store.rating(raw), 0);
        QCOMPARE(store.label(raw), ColourLabel::none);
        // Waits for the sidecar edits so none is still running when the slot ends.
        store.waitForWrites();
    }

    // Before the sidecars are read, and once they are known to hold nothing,
    // what the file carries answers; the next pass replaces it.
    void embeddedMarksAnswerWithoutSidecars()
    {
        const QString photo = image(QStringLiteral("DSC_1.JPG"));
        RatingStore store(storePath());
        QSignalSpy read(this, &TestRatingStore::sidecarRatingsRead);
        store.onSidecarRatingsRead = [this] { emit sidecarRatingsRead(); };
        store.setEmbeddedMarks({{photo, {4, ColourLabel::none}}});
        // setEmbeddedMarks fires onSidecarRatingsRead once, straight away, with no background read
        // in between.
        QCOMPARE(read.size(), 1);
        QCOMPARE(store.rating(photo), 4);
        readAhead(store, {photo});
        // There is no sidecar, so the read-ahead finds nothing and the embedded 4 still answers.
        QCOMPARE(store.rating(photo), 4);
        store.clearSidecarCache();
        store.setEmbeddedMarks({{photo, {std::nullopt, ColourLabel::red}}});
        QCOMPARE(store.rating(photo), 0);
        // After clearSidecarCache, the new marks with no rating give 0 and the red label.
        QCOMPARE(store.label(photo), ColourLabel::red);
    }

    void preloadedSidecarsAnswerFromMemory()
    {
        const QString photo = image(QStringLiteral("p.jpg"));
        const QString pinned = image(QStringLiteral("pinned.jpg"));
        const QString cleared = image(QStringLiteral("cleared.jpg"));
        const QString later = image(QStringLiteral("later.jpg"));
        for (const char* name : {"p", "pinned", "cleared", "later"})
            QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/%1.xmp").arg(name)),
                                           XMPSidecar::templateText(4).toUtf8()));
        writeStoreFile(QJsonDocument(QJsonObject({{pinned, 2}})).toJson());

        RatingStore store(storePath());
        store.setRating(0, {cleared});
        store.waitForWrites();
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/cleared.xmp")),
                                       XMPSidecar::templateText(4).toUtf8()));
        int asked = 0;
        // The stop callback answers true from its fourth call on, so the read-ahead stops before
        // later, the fourth image.
        store.preloadSidecarRatings({photo, pinned, cleared, later}, [&] { return ++asked > 3; });
        for (const char* name : {"p", "later"})
            QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/%1.xmp").arg(name)),
                                           XMPSidecar::templateText(1).toUtf8()));
        QCOMPARE(store.rating(photo), 4);   // read ahead: the later edit shows after a clear
        QCOMPARE(store.rating(pinned), 2);  // the ratings file still wins
        QCOMPARE(store.rating(cleared), 0); // a rating set here is not overwritten
        readAhead(store, {later});
        QCOMPARE(store.rating(later), 1); // stopped before it: read by a later read-ahead
    }

    void clearedImageReadsZeroWithoutSidecarRead()
    {
        const QString photo = image(QStringLiteral("p.jpg"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/p.xmp"));
        // A sidecar from another program that holds only a rating of 4.
        const QByteArray foreign = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                   "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/></rdf:RDF></x:xmpmeta>";
        QVERIFY(TestSupport::writeFile(sidecar, foreign));

        RatingStore store(storePath());
        readAhead(store, {photo});
        QCOMPARE(store.rating(photo), 4);
        store.setRating(0, {photo});
        QCOMPARE(store.rating(photo), 0);
        store.waitForWrites();
        // Clearing the image strips the rating from the foreign sidecar, so its text holds none
        // afterwards.
        QCOMPARE(XMPSidecar::rating(QString::fromUtf8(readAll(sidecar))), std::nullopt);

        // Another program puts the rating back: seen only after the next folder load.
        QVERIFY(TestSupport::writeFile(sidecar, foreign));
        readAhead(store, {photo});
        QCOMPARE(store.rating(photo), 0);
        store.clearSidecarCache();
        readAhead(store, {photo});
        QCOMPARE(store.rating(photo), 4);
        // A cleared image leaves no entry, so the ratings file is an empty object.
        QCOMPARE(storedObject(), QJsonObject());
    }

    void symbolicLinksShareOneEntry()
    {
        const QString target = image(QStringLiteral("a.jpg"));
        const QString link = m_dir->filePath(QStringLiteral("photos/link.jpg"));
        QVERIFY(QFile::link(target, link));

        RatingStore store(storePath());
        store.setRating(3, {link});
        QCOMPARE(store.rating(target), 3);
        store.setRating(5, {target});
        // Either name reads and writes one rating, keyed by the link's target.
        QCOMPARE(store.rating(link), 5);
        store.waitForWrites();
        // Only the target's canonical path is stored.
        QCOMPARE(storedObject(), QJsonObject({{target, 5}}));

        // The sidecar lies beside the name the caller used.
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("photos/link.xmp"))), XMPSidecar::templateText(3).toUtf8());
        // The target's own sidecar holds the later 5, the link's sidecar the 3 that was set
        // through it.
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("photos/a.xmp"))), XMPSidecar::templateText(5).toUtf8());
    }

    void firstChangeCreatesFolderAndEmptyListRewritesFile()
    {
        // The data folder does not exist yet; the first save has to create it.
        QVERIFY(!QFileInfo::exists(QFileInfo(storePath()).absolutePath()));
        const QString photo = image(QStringLiteral("p.jpg"));
        RatingStore store(storePath());
        store.setRating(2, {photo});
        store.waitForWrites();
        const QByteArray saved = readAll(storePath());
        QCOMPARE(storedObject(), QJsonObject({{photo, 2}}));

        QVERIFY(QFile::remove(storePath()));
        store.setRating(3, {});
        store.waitForWrites();
        // With the file removed, a change to no images still saves, and the rewrite matches the
        // earlier bytes exactly.
        QCOMPARE(readAll(storePath()), saved);
        // The empty change made no sidecar, so p.xmp is still the only one.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("photos"))).entryList({QStringLiteral("*.xmp")}),
                 QStringList({QStringLiteral("p.xmp")}));
    }

    void rawAndJpegEditTheirSharedSidecarInOrder()
    {
        const QString raw = image(QStringLiteral("IMG_7.CR2"));
        const QString jpeg = image(QStringLiteral("IMG_7.JPG"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/IMG_7.xmp"));
        RatingStore store(storePath());

        store.setRating(5, {raw, jpeg});
        store.setRating(0, {jpeg});
        store.setRating(2, {raw});
        store.waitForWrites();
        // The last change to either image decides what their shared sidecar holds: 5 for both, the
        // JPEG cleared, then the RAW at 2.
        QCOMPARE(readAll(sidecar), XMPSidecar::templateText(2).toUtf8());

        const QByteArray foreign = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                   "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Label=\"Red\"/></rdf:RDF></x:xmpmeta>";
        // Clearing the JPEG while the RAW keeps its rating keeps the shared
        // sidecar, with the RAW's rating, for RAW developers that read it.
        QVERIFY(TestSupport::writeFile(sidecar, foreign));
        store.setRating(3, {raw});
        store.setRating(0, {jpeg});
        store.waitForWrites();
        QCOMPARE(XMPSidecar::rating(QString::fromUtf8(readAll(sidecar))), 3);
        QVERIFY(readAll(sidecar).contains("xmp:Label=\"Red\""));
        // The JPEG has no entry left after being cleared, so only the RAW stays in the ratings
        // file.
        QCOMPARE(storedObject(), QJsonObject({{raw, 3}}));

        // Our own sidecar too: not deleted while the other file is rated.
        QVERIFY(QFile::remove(sidecar));
        store.setRating(4, {raw, jpeg});
        store.setRating(0, {raw});
        store.waitForWrites();
        // After the RAW is cleared the JPEG still holds 4, so the recreated shared sidecar keeps
        // it.
        QCOMPARE(readAll(sidecar), XMPSidecar::templateText(4).toUtf8());
        store.setRating(0, {jpeg});
        store.waitForWrites();
        // Clearing the JPEG as well leaves neither file rated, and only then is the shared sidecar
        // deleted.
        QVERIFY(!QFile::exists(sidecar));
    }

    void nonUtf8SidecarIsNeverTouched()
    {
        const QString photo = image(QStringLiteral("p.jpg"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/p.xmp"));
        // A sidecar whose bytes are not valid UTF-8.
        const QByteArray latin1 = "<rdf:Description xmp:Rating=\"4\" dc:creator=\"J\xF6rg\"/>";
        QVERIFY(TestSupport::writeFile(sidecar, latin1));

        RatingStore store(storePath());
        readAhead(store, {photo});
        // Its rating is not read; the store answers 0 for a sidecar it cannot decode.
        QCOMPARE(store.rating(photo), 0);
        store.setRating(3, {photo});
        store.waitForWrites();
        QCOMPARE(readAll(sidecar), latin1);
        // The new rating still reaches the ratings file while the sidecar keeps its bytes.
        QCOMPARE(storedObject(), QJsonObject({{photo, 3}}));

        store.setRating(0, {photo});
        store.waitForWrites();
        QCOMPARE(readAll(sidecar), latin1);
    }

    void relinkedFolderIsResolvedAgain()
    {
        // Two shoots with the same file names, reached through one folder link.
        const QString root = m_dir->path();
        for (const QString& shoot : {QStringLiteral("a"), QStringLiteral("b")}) {
            QVERIFY(QDir(root).mkpath(shoot));
            QVERIFY(TestSupport::writeFile(root + QLatin1Char('/') + shoot + QStringLiteral("/x.jpg")));
        }
        const QString link = root + QStringLiteral("/current");
        QVERIFY(QFile::link(root + QStringLiteral("/a"), link));
        // The same name x.jpg exists in both shoots; the link points at a first.
        const QString viaLink = link + QStringLiteral("/x.jpg");

        RatingStore store(storePath());
        // Rated through the link while it points at a; the link is then repointed at b.
        store.setRating(2, {viaLink});
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(root + QStringLiteral("/b"), link));
        store.clearSidecarCache(); // the folder is loaded again
        // After the cache is cleared the same path resolves to b, which has no rating.
        QCOMPARE(store.rating(viaLink), 0);
        store.setRating(4, {viaLink});
        store.waitForWrites();
        // Each target keeps its own entry: a at 2 from before the relink, b at 4.
        QCOMPARE(storedObject(), QJsonObject({{root + QStringLiteral("/a/x.jpg"), 2}, {root + QStringLiteral("/b/x.jpg"), 4}}));
    }

    void otherProcessesKeepTheirRatings()
    {
        const QString mine = image(QStringLiteral("mine.jpg"));
        const QString theirs = image(QStringLiteral("theirs.jpg"));
        const QString later = image(QStringLiteral("later.jpg"));
        RatingStore store(storePath());
        store.setRating(3, {mine});
        store.waitForWrites();

        // A second instance, running at the same time, rates another image and quits.
        QProcess other;
        // The child is this binary with the rate argument; it writes 5 for theirs into the same
        // ratings file and exits.
        other.start(QCoreApplication::applicationFilePath(), {rateArgument, storePath(), QStringLiteral("5"), theirs});
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        // The child's save kept this store's entry for mine, so a save merges with what is already
        // on disk.
        QCOMPARE(storedObject(), QJsonObject({{mine, 3}, {theirs, 5}}));

        store.setRating(1, {later});
        store.setRating(0, {mine});
        store.waitForWrites();
        // This store's next save keeps theirs, which it never set, drops mine, which it cleared,
        // and adds later.
        QCOMPARE(storedObject(), QJsonObject({{theirs, 5}, {later, 1}}));
        // The merge also brings the other process's value into this store's memory.
        QCOMPARE(store.rating(theirs), 5); // and this instance shows it from now on
    }

    void unsavableRatingsAreReportedAndKept()
    {
        // The data folder's place is taken by a file: nothing can be saved there.
        const QString dataFolder = QFileInfo(storePath()).absolutePath();
        // A plain file where the data folder should be makes every save fail.
        QVERIFY(QDir().mkpath(QFileInfo(dataFolder).absolutePath()));
        QVERIFY(TestSupport::writeFile(dataFolder, "not a folder"));
        const QString first = image(QStringLiteral("first.jpg"));
        const QString second = image(QStringLiteral("second.jpg"));

        std::atomic<int> failures = 0;
        {
            RatingStore store(storePath());
            store.onSaveFailed = [&] { ++failures; };
            store.setRating(4, {first});
            store.waitForWrites();
            QCOMPARE(failures.load(), 1);
            // One failed save is reported once, and the rating stays in memory.
            QCOMPARE(store.rating(first), 4); // still shown

            // Room again: the next change saves the earlier one with it.
            QVERIFY(QFile::remove(dataFolder));
            store.setRating(2, {second});
            store.waitForWrites();
            QCOMPARE(failures.load(), 1);
            // No new failure is reported, and the save carries first's 4 along with the new entry.
            QCOMPARE(storedObject(), QJsonObject({{first, 4}, {second, 2}}));
        }
        RatingStore reloaded(storePath());
        // A new store reads back the rating that was saved late.
        QCOMPARE(reloaded.rating(first), 4);
    }

    void aFullDiskLosesNothing()
    {
        // The ratings file and a foreign sidecar, both on a card that is full.
        TestSupport::FullDisk disk(256 * 1024);
        // A 256 KiB file system from TestSupport::FullDisk, which fill() makes full and unfill()
        // frees.
        QVERIFY(disk.isValid());
        const QString storeFile = disk.path() + QStringLiteral("/data/ratings.json");
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/data")));
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/card")));
        const QString rated = disk.path() + QStringLiteral("/card/rated.jpg");
        const QString photo = disk.path() + QStringLiteral("/card/IMG_1.CR2");
        const QString sidecar = disk.path() + QStringLiteral("/card/IMG_1.xmp");
        const QByteArray foreign = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                   "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
                                   "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"image/x-canon-cr2\"/>"
                                   "</rdf:RDF></x:xmpmeta>";
        QVERIFY(TestSupport::writeFile(rated) && TestSupport::writeFile(photo) && TestSupport::writeFile(sidecar, foreign));
        {
            RatingStore store(storeFile);
            store.setRating(2, {rated});
            // Saved before the disk is filled, so this file holds the entry for rated.jpg.
            store.waitForWrites();
        }
        const QByteArray saved = readAll(storeFile);
        QVERIFY(saved.contains("rated.jpg"));
        QVERIFY(disk.fill());

        std::atomic<int> failures = 0;
        {
            RatingStore store(storeFile);
            store.onSaveFailed = [&] { ++failures; };
            store.setRating(5, {photo});
            store.waitForWrites();
            // The save fails, yet the new rating is still shown from memory.
            QCOMPARE(store.rating(photo), 5);
        }
        // Checked as at least one, since the count of reports for this one change is not fixed
        // here.
        QVERIFY(failures >= 1);
        QCOMPARE(readAll(storeFile), saved);
        // Neither the saved ratings file nor the foreign sidecar is altered by a failed write, and
        // the card still holds only the images and the two sidecars that were there before.
        QCOMPARE(readAll(sidecar), foreign);
        // No temporary left behind either.
        QCOMPARE(QDir(disk.path() + QStringLiteral("/card")).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.xmp"), QStringLiteral("rated.jpg"),
                              QStringLiteral("rated.xmp")}));
    }

    // Rated, then the card went before its sidecars were written: nothing is
    // told at the next start (there is no folder to blame), and the sidecars
    // are written once the card is back.
    void sidecarsOfACardTakenOutWaitUntold()
    {
        QTemporaryDir root;
        const QString card = root.filePath(QStringLiteral("card"));
        const QString away = root.filePath(QStringLiteral("away"));
        QVERIFY(QDir().mkpath(card));
        const QString image = card + QStringLiteral("/a.jpg");
        QVERIFY(TestSupport::writeFile(image));
        // Renaming the card folder away stands for taking the card out, so the later write finds
        // no folder.
        QVERIFY(QDir().rename(card, away)); // taken out before the write
        QList<SidecarWriter::Problem> told;
        QMutex toldLock;
        {
            RatingStore store(storePath());
            store.onSidecarProblems = [&](const QList<SidecarWriter::Problem>& problems) {
                QMutexLocker locker(&toldLock);
                // Appended under the lock, since the hook is called while the test may read told.
                told += problems;
            };
            store.setRating(4, {image});
            // The sidecar cannot be written because its folder is gone, so it stays pending.
            store.waitForWrites();
        }
        RatingStore store(storePath());
        store.onSidecarProblems = [&](const QList<SidecarWriter::Problem>& problems) {
            QMutexLocker locker(&toldLock);
            told += problems;
        };
        store.waitForWrites();
        // A new store on the same file starts with the pending sidecar and nothing to report for
        // the missing card.
        QVERIFY(told.isEmpty());
        QVERIFY(QDir().rename(away, card)); // back
        store.retrySidecars();
        store.waitForWrites();
        QCOMPARE(readAll(card + QStringLiteral("/a.xmp")), XMPSidecar::templateText(4).toUtf8());
        // retrySidecars writes the pending sidecar once the card is back, still without any
        // report.
        QVERIFY(told.isEmpty());
    }

    void refusedSidecarsStayPendingAndAreRetried_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full card") << false;
        QTest::newRow("locked card") << true;
    }

    void refusedSidecarsStayPendingAndAreRetried()
    {
        QFETCH(bool, readOnly);
        TestSupport::FullDisk disk(256 * 1024);
        QVERIFY(disk.isValid());
        const QString card = disk.path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(card));
        const QString cleared = card + QStringLiteral("/cleared.jpg");
        const QString rated = card + QStringLiteral("/rated.jpg");
        QVERIFY(TestSupport::writeFile(cleared) && TestSupport::writeFile(rated));
        QVERIFY(TestSupport::writeFile(card + QStringLiteral("/cleared.xmp"), XMPSidecar::templateText(3).toUtf8()));
        if (readOnly && !disk.setReadOnly(true))
            QSKIP("Remounting needs a mounted tmpfs (root)");
        if (!readOnly)
            QVERIFY(disk.fill());

        QMutex toldLock;
        QList<SidecarWriter::Problem> told;
        // Told of the card each time a batch fails, and of nothing else.
        const auto toldOfTheCard = [&] {
            QMutexLocker locker(&toldLock);
            const SidecarWriter::Problem refused{SidecarWriter::Problem::Kind::unwritableFolder, card};
            // True only when there is at least one report and every report is unwritableFolder for
            // the card.
            return !told.isEmpty() && told.count(refused) == told.size();
        };
        const auto listen = [&](RatingStore& store) {
            store.onSidecarProblems = [&](const QList<SidecarWriter::Problem>& problems) {
                QMutexLocker locker(&toldLock);
                told += problems;
            };
        };
        {
            RatingStore store(storePath());
            listen(store);
            readAhead(store, {cleared});
            // cleared reads 3 from its sidecar before it is cleared.
            QCOMPARE(store.rating(cleared), 3);
            // The new sidecar first: removing the other one frees room on a full card.
            store.setRating(4, {rated});
            store.setRating(0, {cleared});
            store.waitForWrites();
            // Both sidecar writes are refused, and the store reports the card.
            QVERIFY(toldOfTheCard());
        }
        // The next start, the card still refusing: the stale sidecar is not believed.
        told.clear();
        if (!readOnly)
            QVERIFY(disk.fill()); // what the clear freed
        RatingStore store(storePath());
        listen(store);
        readAhead(store, {cleared, rated});
        // The pending work from the earlier store makes cleared read 0 and rated 4, not what the
        // stale sidecar says.
        QCOMPARE(store.rating(cleared), 0);
        QCOMPARE(store.rating(rated), 4);
        store.waitForWrites();
        QVERIFY(toldOfTheCard());
        // On a locked card the stale cleared.xmp is still there; on a full one the new rated.xmp
        // could not be made.
        QVERIFY(readOnly ? QFile::exists(card + QStringLiteral("/cleared.xmp")) : !QFile::exists(card + QStringLiteral("/rated.xmp")));

        // Room again: a retry writes what was refused, and nothing stays pending.
        QVERIFY(readOnly ? disk.setReadOnly(false) : disk.unfill());
        store.retrySidecars();
        store.waitForWrites();
        QVERIFY(!QFile::exists(card + QStringLiteral("/cleared.xmp")));
        // The retry deletes the stale sidecar and writes the new one.
        QCOMPARE(readAll(card + QStringLiteral("/rated.xmp")), XMPSidecar::templateText(4).toUtf8());
        store.clearSidecarCache();
        readAhead(store, {cleared, rated});
        // After a fresh read-ahead cleared still reads 0, now because its sidecar is gone.
        QCOMPARE(store.rating(cleared), 0);
        const QDir journals(QFileInfo(storePath()).absolutePath() + QStringLiteral("/pending-sidecars"));
        for (const QString& journal : journals.entryList(QDir::Files))
            QCOMPARE(QFileInfo(journals.filePath(journal)).size(), 0);
    }

    void linkedSidecarIsReadButNeverWrittenThrough()
    {
        const QString photo = image(QStringLiteral("p1.jpg"));
        const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere/x.txt"));
        QVERIFY(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
        const QByteArray target = XMPSidecar::templateText(2).toUtf8();
        QVERIFY(TestSupport::writeFile(elsewhere, target));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/p1.xmp"));
        // p1.xmp is a relative link to a file outside photos that holds a rating of 2.
        QCOMPARE(::symlink("../elsewhere/x.txt", sidecar.toUtf8().constData()), 0);

        QList<SidecarWriter::Problem> told;
        RatingStore store(storePath());
        store.onSidecarProblems = [&](const QList<SidecarWriter::Problem>& problems) { told += problems; };
        readAhead(store, {photo});
        // The rating is read through the link.
        QCOMPARE(store.rating(photo), 2);
        store.setRating(4, {photo});
        store.waitForWrites();
        store.setRating(0, {photo});
        store.waitForWrites();
        // Neither setting nor clearing changes the link's target file.
        QCOMPARE(readAll(elsewhere), target);
        QCOMPARE(QFileInfo(sidecar).symLinkTarget(), QFileInfo(elsewhere).canonicalFilePath());
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("elsewhere"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("x.txt")));
        // The target's folder holds only x.txt, so nothing temporary was left beside it, and the
        // first report names the link itself.
        QCOMPARE(told.first(), SidecarWriter::Problem({SidecarWriter::Problem::Kind::linkedSidecar, sidecar}));
    }

    void aHugeJournalIsTakenOverAndOursStaysSmall()
    {
        const QString kept = image(QStringLiteral("kept.jpg"));
        const QString cleared = image(QStringLiteral("cleared.jpg"));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/cleared.xmp")),
                                       XMPSidecar::templateText(2).toUtf8()));
        const QString journals = QFileInfo(storePath()).absolutePath() + QStringLiteral("/pending-sidecars");
        {
            // A process that changed two images half a million times and was killed.
            ChangeJournal crashed(journals);
            QList<ChangeJournal::Entry> entries;
            for (int i = 0; i < 250000; ++i)
                entries += {{kept, i % 5 + 1}, {cleared, i % 6}};
            // 250,000 pairs give half a million entries; this last pair leaves kept at 3 and
            // cleared at 0.
            entries += {{kept, 3}, {cleared, 0}};
            QVERIFY(crashed.append(entries));
        }
        RatingStore store(storePath());
        readAhead(store, {kept, cleared});
        QCOMPARE(store.rating(kept), 3);
        // The store takes over the orphaned journal, and its last entries decide both ratings.
        QCOMPARE(store.rating(cleared), 0);
        store.waitForWrites();
        // Replaying the journal wrote kept's sidecar and deleted cleared's.
        QCOMPARE(readAll(m_dir->filePath(QStringLiteral("photos/kept.xmp"))), XMPSidecar::templateText(3).toUtf8());
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("photos/cleared.xmp"))));
        QCOMPARE(QDir(journals).entryList(QDir::Files).size(), 1); // ours, the orphan is gone

        // Rating on and on: our own journal never holds more than the work left.
        QList<QString> images;
        for (int i = 0; i < 3000; ++i)
            images.append(image(QStringLiteral("burst%1.jpg").arg(i)));
        qint64 largest = 0;
        // 3000 images rated 60 times, with the journals measured after each change, before the
        // writes catch up.
        for (int round = 0; round < 60; ++round) {
            store.setRating(round % 5 + 1, images);
            for (const QString& journal : QDir(journals).entryList(QDir::Files))
                largest = std::max(largest, QFileInfo(journals + u'/' + journal).size());
        }
        store.waitForWrites();
        // The largest journal seen stays under 16 MiB.
        QVERIFY2(largest < 16 * 1024 * 1024, qPrintable(QString::number(largest)));
    }

    void unsavedRatingsAreSavedAtTheEnd()
    {
        const QString dataFolder = QFileInfo(storePath()).absolutePath();
        QVERIFY(QDir().mkpath(QFileInfo(dataFolder).absolutePath()));
        // The data folder is blocked by a plain file, so the save during the store's life fails.
        QVERIFY(TestSupport::writeFile(dataFolder, "not a folder"));
        const QString photo = image(QStringLiteral("p.jpg"));
        {
            RatingStore store(storePath());
            store.setRating(5, {photo});
            store.waitForWrites();
            QVERIFY(QFile::remove(dataFolder)); // freed before the app quits
        }
        // Destroying the store saved the rating that had failed before.
        QCOMPARE(storedObject(), QJsonObject({{photo, 5}}));
    }

    void specialSidecarsNeverBlockAndStayUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << QStringLiteral("fifo");
        // A read through this link would never reach the end of the file.
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
        // A sidecar far larger than any the store will read.
        QTest::newRow("larger than 16 MiB") << QStringLiteral("huge");
        QTest::newRow("folder") << QStringLiteral("folder");
        // A packet that is never closed.
        QTest::newRow("packet that cannot be edited") << QStringLiteral("broken");
    }

    void specialSidecarsNeverBlockAndStayUntouched()
    {
        QFETCH(QString, kind);
        const QString photo = image(QStringLiteral("p.jpg"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/p.xmp"));
        // The path as bytes for the POSIX calls below.
        const QByteArray native = sidecar.toUtf8();
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        else if (kind == QLatin1String("zero"))
            QCOMPARE(::symlink("/dev/zero", native.constData()), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(sidecar));
        else if (kind == QLatin1String("broken"))
            QVERIFY(TestSupport::writeFile(sidecar, "<x:xmpmeta><rdf:Description xmp:Rating=\"1\">"));
        else {
            QFile huge(sidecar);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.write(XMPSidecar::templateText(4).toUtf8()));
            // A valid start, then resized past 16 MiB; the added length reads as zero bytes.
            QVERIFY(huge.resize(17 * 1024 * 1024));
        }
        struct stat before {};
        // lstat looks at the entry itself, not at what a link points to, so the link case compares
        // the link.
        QCOMPARE(::lstat(native.constData(), &before), 0);

        RatingStore store(storePath());
        readAhead(store, {photo});
        // None of these sidecars gives a rating.
        QCOMPARE(store.rating(photo), 0);
        store.setRating(3, {photo});
        store.waitForWrites();
        store.setRating(0, {photo});
        store.setRating(2, {photo});
        // A set, a clear and a set, each of which would create, delete or edit a sidecar.
        store.waitForWrites();
        QCOMPARE(store.rating(photo), 2);
        QCOMPARE(storedObject(), QJsonObject({{photo, 2}}));
        struct stat after {};
        QCOMPARE(::lstat(native.constData(), &after), 0);
        // The same inode, type, size and modification nanoseconds show the entry was neither
        // replaced nor written.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    void namesThatAreNotUtf8ReachTheirOwnFiles()
    {
        // Two Latin-1 names and the UTF-8 name Qt would turn both of them into.
        const QByteArray folder = m_dir->filePath(QStringLiteral("photos")).toUtf8();
        // writeTwins makes the three image files in photos.
        QVERIFY(LegacyNames::writeTwins(folder));
        QList<QString> images;
        for (const LegacyNames::Twin& twin : LegacyNames::twins())
            images.append(FilePath::fromNative(folder + '/' + twin.name));
        {
            RatingStore store(storePath());
            store.setRating(3, {images[0]});
            store.setRating(5, {images[1]});
            // The UTF-8 twin shares neither rating.
            QCOMPARE(store.rating(images[2]), 0);
            store.waitForWrites();
        }
        // Each non-UTF-8 name gets a sidecar under its own bytes, read back through fileBytes.
        QCOMPARE(fileBytes(FilePath::fromNative(folder + "/caf\xe9.xmp")), XMPSidecar::templateText(3).toUtf8());
        QCOMPARE(fileBytes(FilePath::fromNative(folder + "/caf\xe8.xmp")), XMPSidecar::templateText(5).toUtf8());
        // No sidecar was made under the name a lossy conversion would give.
        QVERIFY(!QFile::exists(QString::fromUtf8(folder + "/caf\xef\xbf\xbd.xmp")));

        RatingStore reloaded(storePath());
        QCOMPARE(reloaded.rating(images[0]), 3);
        QCOMPARE(reloaded.rating(images[1]), 5);
        // The UTF-8 twin still has no rating after a reload.
        QCOMPARE(reloaded.rating(images[2]), 0);
        TestSupport::removeTree(m_dir->filePath(QStringLiteral("photos")));
    }

    void journalOfAnEndedProcessIsReplayed()
    {
        const QString done = image(QStringLiteral("done.jpg"));
        const QString cleared = image(QStringLiteral("cleared.jpg"));
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/cleared.xmp")),
                                       XMPSidecar::templateText(2).toUtf8()));
        const QString journals = QFileInfo(storePath()).absolutePath() + QStringLiteral("/pending-sidecars");
        {
            // What a process killed before writing its sidecars leaves behind.
            ChangeJournal crashed(journals);
            // done ends at 4 and cleared at 0.
            QVERIFY(crashed.append({{done, 1}, {cleared, 0}, {done, 4}}));
        }
        {
            // A journal whose process still runs is not touched.
            ChangeJournal alive(journals);
            // alive is still in scope, so its journal counts as live, and its 5 for cleared is not
            // applied.
            QVERIFY(alive.append({{cleared, 5}}));
            RatingStore store(storePath());
            store.waitForWrites();
            QCOMPARE(readAll(m_dir->filePath(QStringLiteral("photos/done.xmp"))), XMPSidecar::templateText(4).toUtf8());
            // The crashed journal was replayed: done is at 4 and cleared's sidecar is gone.
            QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("photos/cleared.xmp"))));
            QCOMPARE(QDir(journals).entryList(QDir::Files).size(), 2); // the live one and the store's own
        }
        QCOMPARE(QDir(journals).entryList(QDir::Files).size(), 1); // the store's own, empty, is gone
    }

    // labels.json lies beside ratings.json.
    QString labelsPath() const { return QFileInfo(storePath()).absolutePath() + QStringLiteral("/labels.json"); }

    // Unlike storedObject, this has no fallback: an unparsable file reads as an empty object.
    QJsonObject storedLabels() const { return QJsonDocument::fromJson(readAll(labelsPath())).object(); }

    void labelsAreSavedMirroredAndReadBack()
    {
        const QString kept = image(QStringLiteral("kept.jpg"));
        const QString changed = image(QStringLiteral("IMG_1.CR2"));
        const QString sidecar = m_dir->filePath(QStringLiteral("photos/IMG_1.xmp"));
        {
            RatingStore store(storePath());
            store.setLabel(ColourLabel::red, {kept, changed});
            store.setRating(3, {changed});
            QCOMPARE(store.label(changed), ColourLabel::red);
            store.waitForWrites();
            // Labels are stored as numbers, red as 1, and the ratings file holds only the rated
            // image.
            QCOMPARE(storedLabels(), QJsonObject({{kept, 1}, {changed, 1}}));
            QCOMPARE(storedObject(), QJsonObject({{changed, 3}}));
            // One sidecar holds both; clearing the label leaves the rating in it.
            QCOMPARE(XMPSidecar::values(QString::fromUtf8(readAll(sidecar)))->label, ColourLabel::red);
            store.setLabel(ColourLabel::none, {changed});
            QCOMPARE(store.label(changed), ColourLabel::none);
            store.waitForWrites();
            // With the label cleared, the sidecar matches the template with the rating of 3 alone.
            QCOMPARE(readAll(sidecar), XMPSidecar::templateText(3).toUtf8());
            QCOMPARE(storedLabels(), QJsonObject({{kept, 1}}));
        }
        RatingStore reloaded(storePath());
        QCOMPARE(reloaded.label(kept), ColourLabel::red);
        QCOMPARE(reloaded.label(changed), ColourLabel::none);
        QCOMPARE(reloaded.rating(changed), 3);
    }

    void aSidecarGivesRatingAndLabelInOneRead()
    {
        const QString photo = image(QStringLiteral("p.jpg"));
        // A sidecar that holds -1 and green.
        QVERIFY(TestSupport::writeFile(m_dir->filePath(QStringLiteral("photos/p.xmp")),
                                       XMPSidecar::templateText(-1, ColourLabel::green).toUtf8()));
        RatingStore store(storePath());
        std::atomic<int> told = 0;
        store.onSidecarRatingsRead = [&] { ++told; };
        readAhead(store, {photo});
        // One read of the sidecar gives both values and one notice.
        QCOMPARE(told.load(), 1);
        // Answered from memory: the sidecar going away changes nothing until the cache is cleared.
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("photos/p.xmp"))));
        QCOMPARE(store.label(photo), ColourLabel::green);
        QCOMPARE(store.rating(photo), -1);
        store.clearSidecarCache();
        readAhead(store, {photo});
        // After the cache is cleared, the read-ahead finds no sidecar, so both values go back to
        // none.
        QCOMPARE(store.label(photo), ColourLabel::none);
        QCOMPARE(store.rating(photo), 0);
    }

    void otherProcessesKeepTheirLabels()
    {
        const QString mine = image(QStringLiteral("mine.jpg"));
        const QString theirs = image(QStringLiteral("theirs.jpg"));
        const QString later = image(QStringLiteral("later.jpg"));
        RatingStore store(storePath());
        store.setLabel(ColourLabel::red, {mine});
        store.waitForWrites();

        QProcess other;
        // The child gets the label argument with blue as a number.
        other.start(QCoreApplication::applicationFilePath(),
                    {labelArgument, storePath(), QString::number(int(ColourLabel::blue)), theirs});
        QVERIFY(other.waitForFinished(20000));
        QCOMPARE(other.exitCode(), 0);
        // The child's save kept red for mine and added blue, stored as 4.
        QCOMPARE(storedLabels(), QJsonObject({{mine, 1}, {theirs, 4}}));

        store.setLabel(ColourLabel::purple, {later});
        store.setLabel(ColourLabel::none, {mine});
        store.waitForWrites();
        // purple is stored as 5; mine is dropped and theirs kept.
        QCOMPARE(storedLabels(), QJsonObject({{theirs, 4}, {later, 5}}));
        QCOMPARE(store.label(theirs), ColourLabel::blue);
    }

    void aFullDiskLosesNoLabel()
    {
        TestSupport::FullDisk disk(256 * 1024);
        QVERIFY(disk.isValid());
        const QString storeFile = disk.path() + QStringLiteral("/data/ratings.json");
        const QString labelsFile = disk.path() + QStringLiteral("/data/labels.json");
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/data")));
        QVERIFY(QDir().mkpath(disk.path() + QStringLiteral("/card")));
        const QString first = disk.path() + QStringLiteral("/card/first.jpg");
        const QString second = disk.path() + QStringLiteral("/card/second.jpg");
        QVERIFY(TestSupport::writeFile(first) && TestSupport::writeFile(second));
        {
            RatingStore store(storeFile);
            store.setLabel(ColourLabel::yellow, {first});
            store.waitForWrites();
        }
        const QByteArray saved = readAll(labelsFile);
        QVERIFY(saved.contains("first.jpg"));
        QVERIFY(disk.fill());

        std::atomic<int> failures = 0;
        RatingStore store(storeFile);
        store.onSaveFailed = [&] { ++failures; };
        // Both images get green while the disk is full.
        store.setLabel(ColourLabel::green, {first, second});
        store.waitForWrites();
        QVERIFY(failures >= 1);
        QCOMPARE(store.label(second), ColourLabel::green);
        QCOMPARE(readAll(labelsFile), saved);
        // labels.json is unchanged, and no hidden or temporary copies are left in the data folder.
        QCOMPARE(QDir(disk.path() + QStringLiteral("/data")).entryList({QStringLiteral(".*.json*"), QStringLiteral("*.tmp*")},
                                                                      QDir::Files | QDir::Hidden),
                 QStringList());

        // Room again: the next change saves the kept ones with it.
        QVERIFY(disk.unfill());
        const int failed = failures;
        // After the room is freed, a rating change triggers a save that carries the labels kept
        // since the failure.
        store.setRating(2, {second});
        store.waitForWrites();
        QCOMPARE(failures.load(), failed);
        const QString canonicalFirst = QFileInfo(first).canonicalFilePath();
        const QString canonicalSecond = QFileInfo(second).canonicalFilePath();
        // The keys are canonical paths, and green is stored as 3.
        QCOMPARE(QJsonDocument::fromJson(readAll(labelsFile)).object(),
                 QJsonObject({{canonicalFirst, 3}, {canonicalSecond, 3}}));
        // The refused sidecars follow when they are tried again, as at the next folder load.
        store.retrySidecars();
        store.waitForWrites();
        // The retry wrote second's sidecar with the green label.
        QCOMPARE(XMPSidecar::values(QString::fromUtf8(readAll(XMPSidecar::location(second))))->label, ColourLabel::green);
    }

    void labelLogsOfEndedProcessesAreReplayed()
    {
        const QString photo = image(QStringLiteral("photo.jpg"));
        const QString folder = QFileInfo(storePath()).absolutePath();
        {
            // What a process killed before saving anything leaves behind; the
            // sidecar journal mixes a line as older versions wrote it with a label's.
            ChangeJournal labels(folder + QStringLiteral("/pending-labels"));
            // A label journal with blue, then a rating journal with 2.
            QVERIFY(labels.append({{photo, int(ColourLabel::blue), ChangeJournal::Field::label}}));
            ChangeJournal ratings(folder + QStringLiteral("/pending-ratings"));
            QVERIFY(ratings.append({{photo, 2}}));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/pending-sidecars")));
            // The older line format in the sidecar journal: a plain number before the
            // percent-encoded path for a rating, and an L before the number for a label.
            QVERIFY(TestSupport::writeFile(folder + QStringLiteral("/pending-sidecars/journal-older"),
                                           "2 " + photo.toUtf8().toPercentEncoding("/") + "\nL4 "
                                               + photo.toUtf8().toPercentEncoding("/") + "\n"));
        }
        {
            RatingStore store(storePath());
            QCOMPARE(store.label(photo), ColourLabel::blue);
            // The store replays the journals of ended processes in its constructor, so both values
            // answer at once.
            QCOMPARE(store.rating(photo), 2);
            store.waitForWrites();
        }
        QCOMPARE(storedLabels(), QJsonObject({{photo, 4}}));
        QCOMPARE(storedObject(), QJsonObject({{photo, 2}}));
        const std::optional<XMPSidecar::Values> mirrored =
            XMPSidecar::values(QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("photos/photo.xmp")))));
        QVERIFY(mirrored);
        QCOMPARE(mirrored->rating, 2);
        QCOMPARE(mirrored->label, ColourLabel::blue);
        // Every journal folder is empty once the replayed work is done.
        for (const QString& log : {QStringLiteral("pending-labels"), QStringLiteral("pending-ratings"), QStringLiteral("pending-sidecars")})
            QCOMPARE(QDir(folder + '/' + log).entryList(QDir::Files), QStringList());
    }

    void killedWhileSavingLeavesWholeFiles()
    {
        const QString root = m_dir->path();
        QVERIFY(QDir(root).mkpath(QStringLiteral("photos")));
        QList<QString> images;
        for (int i = 0; i < loopImageCount; ++i) {
            QVERIFY(TestSupport::writeFile(loopImage(root, i)));
            images.append(QFileInfo(loopImage(root, i)).canonicalFilePath());
        }
        QList<QByteArray> templates;
        for (int stars = 1; stars <= 5; ++stars)
            templates.append(XMPSidecar::templateText(stars).toUtf8());

        for (int attempt = 0; attempt < 8; ++attempt) {
            QProcess child;
            // The same binary with the save-loop argument keeps rating until it is killed.
            child.start(QCoreApplication::applicationFilePath(), {saveLoopArgument, root});
            QVERIFY(child.waitForReadyRead(10000));
            // The delay grows by 23 ms per attempt from 20 ms, so the kills land at different
            // points of a save.
            QTest::qWait(20 + attempt * 23);
            child.kill();
            QVERIFY(child.waitForFinished(10000));

            // Every save holds all images at one value: a mixture or a parse error means a torn file.
            QJsonParseError error;
            const QJsonObject saved = QJsonDocument::fromJson(readAll(loopStorePath(root)), &error).object();
            QCOMPARE(error.error, QJsonParseError::NoError);
            QCOMPARE(saved.size(), loopImageCount);
            // The value of the first image has to be held by all of them.
            const int value = saved.value(images.first()).toInt();
            QVERIFY(value >= 1 && value <= 5);
            for (const QString& path : images)
                QCOMPARE(saved.value(path).toInt(), value);

            for (int i = 0; i < loopImageCount; ++i) {
                const QString sidecar = XMPSidecar::location(loopImage(root, i));
                // A sidecar that exists must match one whole template.
                if (QFile::exists(sidecar))
                    QVERIFY2(templates.contains(readAll(sidecar)), qPrintable(sidecar));
            }
        }
        RatingStore survivor(loopStorePath(root));
        // A new store reads the last whole file the child left.
        QVERIFY(survivor.rating(images.last()) >= 1);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Dispatches on the first argument: the save loop, a one-shot rate or label, or else the test
    // suite.
    if (app.arguments().value(1) == saveLoopArgument)
        return runSaveLoop(app.arguments().value(2));
    if (app.arguments().value(1) == rateArgument || app.arguments().value(1) == labelArgument)
        return runRate(app.arguments().value(1), app.arguments().value(2), app.arguments().value(3).toInt(),
                       app.arguments().value(4));
    TestRatingStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_RatingStore.moc"
