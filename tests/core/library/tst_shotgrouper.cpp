/*
 * Checks how ShotGrouper::group merges the files of a folder into shots. Each row lists paths,
 * turns them into ImageItems and groups them. Each resulting shot is then written as its name,
 * followed by "+" and the name of each companion. The rows fix which files join: a RAW joins a
 * lone JPEG or HEIC of the same stem in the same folder, with case ignored. They also fix which do
 * not: two RAW types, two possible partners, a PNG, other folders, other stems. A joined shot
 * takes the place of its JPEG in the result.
 */
#include "library/ShotGrouper.h"

#include <QtTest>

// Which files of a folder become one shot, and which file stands for it.
class ShotGrouperTest : public QObject {
    Q_OBJECT

private slots:
    void group_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("shots"); // "lead+companion" or a file on its own
        const auto row = [](const char* name, QStringList files, QStringList shots) {
            QTest::newRow(name) << files << shots;
        };
        // In a joined pair the JPEG or HEIC leads and the RAW becomes its companion, whichever
        // order the files arrive in.
        row("CR2 and JPG", {"/a/IMG_1.CR2", "/a/IMG_1.JPG"}, {"IMG_1.JPG+IMG_1.CR2"});
        row("case differs", {"/a/img_1.cr2", "/a/IMG_1.JPG"}, {"IMG_1.JPG+img_1.cr2"});
        row("NEF and HEIC", {"/a/D1.NEF", "/a/D1.HEIC"}, {"D1.HEIC+D1.NEF"});
        row("a lone RAW", {"/a/IMG_2.CR2"}, {"IMG_2.CR2"});
        row("a lone JPEG", {"/a/IMG_3.JPG"}, {"IMG_3.JPG"});
        // One stem with two RAW types joins nothing: every file stays a shot of its own.
        row("two RAW types", {"/a/X.CR2", "/a/X.DNG", "/a/X.JPG"}, {"X.CR2", "X.DNG", "X.JPG"});
        // A RAW with both a JPEG and a HEIC is left ungrouped rather than given one of them.
        row("JPEG and HEIF beside a RAW", {"/a/Y.CR2", "/a/Y.JPG", "/a/Y.HEIC"}, {"Y.CR2", "Y.JPG", "Y.HEIC"});
        row("a PNG is no partner", {"/a/Z.CR2", "/a/Z.png"}, {"Z.CR2", "Z.png"});
        row("two JPEGs, no RAW", {"/a/W.jpg", "/a/W.jpeg"}, {"W.jpg", "W.jpeg"});
        row("other folders", {"/a/V.CR2", "/b/V.JPG"}, {"V.CR2", "V.JPG"});
        // Pairing stays within a folder even when the folders' files alternate: each folder's pair
        // joins, and each shot stands where its JPEG was.
        row("folders interleaved", {"/a/V.CR2", "/b/V.JPG", "/a/V.JPG", "/b/V.CR2"}, {"V.JPG+V.CR2", "V.JPG+V.CR2"});
        row("non-ASCII case differs", {"/a/ÄBC.CR2", "/a/äbc.jpg"}, {"äbc.jpg+ÄBC.CR2"});
        // É and E are different letters, so ignoring case does not join them.
        row("non-ASCII stems differ", {"/a/É1.CR2", "/a/E1.JPG"}, {"É1.CR2", "E1.JPG"});
        // The Kelvin sign lower-cases to an ASCII k.
        row("non-ASCII lower-cases to ASCII", {"/a/\u212A1.CR2", "/a/k1.JPG"}, {"k1.JPG+\u212A1.CR2"});
        // U-edit.JPG has a stem of its own and stays alone, while U.JPG takes the RAW.
        row("an edit is another stem", {"/a/U.CR2", "/a/U-edit.JPG", "/a/U.JPG"}, {"U-edit.JPG", "U.JPG+U.CR2"});
        // The shot takes the place of its JPEG: the order of the others is kept.
        row("order", {"/a/B.JPG", "/a/A.CR2", "/a/C.JPG", "/a/A.JPG"}, {"B.JPG", "C.JPG", "A.JPG+A.CR2"});
    }

    void group()
    {
        QFETCH(QStringList, files);
        QList<ImageItem> items;
        // Every item gets the same earliest timestamp, so only the paths differ between rows.
        for (const QString& file : files)
            items.append(ImageItem::fromFile(file, Timestamps::distantPast()));
        QStringList shots;
        for (const ImageItem& shot : ShotGrouper::group(items)) {
            QString text = shot.name;
            // Companions are paths, so each is made into an item only to get its displayed name.
            for (const QString& companion : shot.companions)
                text += QLatin1Char('+') + ImageItem::fromFile(companion, Timestamps::distantPast()).name;
            shots.append(text);
        }
        QTEST(shots, "shots");
    }
};

QTEST_MAIN(ShotGrouperTest)
#include "tst_shotgrouper.moc"
