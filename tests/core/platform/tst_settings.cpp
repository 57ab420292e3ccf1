/*
 * Checks Settings against the settings file as text. storeFile() writes a [General] section and
 * makes the next Settings read it, readAll() collects every getter into a map, and fileText()
 * returns what the setters left behind. The data-driven test stores lines from each row and
 * compares all getters with their defaults plus the row's changes. The other tests check the exact
 * written text, the removal of absent values, the rating filter text, and paths with bytes that
 * are not UTF-8.
 */
#include "platform/Settings.h"

#include "platform/FilePath.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// The settings file as a user, an editor or an earlier version left it.
bool storeFile(const QByteArray& lines)
{
    // The settings folder may not exist yet; a failure here shows up as the open below failing.
    QDir().mkpath(QFileInfo(TestSupport::settingsFile()).path());
    QFile file(TestSupport::settingsFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("[General]\n" + lines) < 0)
        return false;
    file.close();
    // Makes the next Settings object see this text instead of earlier contents.
    TestSupport::rereadSettingsFile();
    return true;
}

QByteArray fileText()
{
    QFile file(TestSupport::settingsFile());
    // Empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every getter's value by name; an absent value is an invalid variant.
QVariantMap readAll(const Settings& settings)
{
    // Turns an optional into its value or an invalid QVariant, so absent and present values
    // compare in one map.
    const auto optional = [](const auto& value) { return value ? QVariant(*value) : QVariant(); };
    // sortKey is compared as its stored integer, as in sortKey=2 for captureDate.
    return {
        {QStringLiteral("sortKey"), SortKeys::rawValue(settings.sortKey())},
        {QStringLiteral("sortAscending"), settings.sortAscending()},
        {QStringLiteral("activeFilter"), optional(settings.activeFilter())},
        {QStringLiteral("recursiveScan"), settings.recursiveScan()},
        {QStringLiteral("onlyRated"), settings.onlyRated()},
        {QStringLiteral("sidebarVisible"), settings.sidebarVisible()},
        {QStringLiteral("thumbBucket"), settings.thumbBucket()},
        {QStringLiteral("lastUpdateCheck"), optional(settings.lastUpdateCheck())},
        {QStringLiteral("windowGeometry"), settings.windowGeometry()},
        {QStringLiteral("lastDirectory"), optional(settings.lastDirectory())},
        {QStringLiteral("lastExportDirectory"), optional(settings.lastExportDirectory())},
        {QStringLiteral("recentDirectories"), settings.recentDirectories()},
    };
}

// A folder whose last byte is not valid UTF-8.
const QString oddFolder = FilePath::fromNative("/photos/caf\xe9");

} // namespace

// What users' settings files hold comes back through the getters with each
// value's default and range; values of the wrong kind read as absent.
class SettingsTest : public QObject {
    Q_OBJECT

private slots:
    void storedValuesReadWithDefaultsAndRanges_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QVariantMap>("changed"); // getters that differ from a fresh start

        // An empty changed map means every getter stays at its default, which is what each row
        // with an unusable value expects.
        const auto row = [](const char* name, const QByteArray& stored, const QVariantMap& changed = {}) {
            QTest::newRow(name) << stored << changed;
        };
        row("empty file", "");
        row("sort key", "sortKey=2\n", {{"sortKey", 2}});
        row("sort key focus", "sortKey=3\n", {{"sortKey", 3}});
        // Keys run from 0 to 3, so 4 reads as the default 0.
        row("sort key beyond the last", "sortKey=4\n");
        row("sort key negative", "sortKey=-1\n");
        row("sort key not a number", "sortKey=date\n");
        row("sort key a fraction", "sortKey=1.5\n");
        row("descending", "sortAscending=false\n", {{"sortAscending", false}});
        // Only the words true and false count as booleans here.
        row("direction not a boolean", "sortAscending=0\n");
        row("filter", "activeFilter=cr3\n", {{"activeFilter", "cr3"}});
        // The comma makes the stored value a list, which reads as no filter.
        row("filter a list", "activeFilter=cr3, arw\n");
        row("switches on", "recursiveScan=true\nonlyRated=true\n", {{"recursiveScan", true}, {"onlyRated", true}});
        row("switches not booleans", "recursiveScan=1\nonlyRated=yes\n");
        row("sidebar hidden", "sidebarVisible=false\n", {{"sidebarVisible", false}});
        row("sidebar not a boolean", "sidebarVisible=no\n");
        row("size step", "thumbBucket=3\n", {{"thumbBucket", 3}});
        // Too large a step is clamped to the largest, 4, while a negative one below reads as 0.
        row("size step beyond the largest", "thumbBucket=9\n", {{"thumbBucket", 4}});
        row("size step negative", "thumbBucket=-3\n");
        row("size step not a number", "thumbBucket=large\n");
        // Fractions are kept; inf and nan below read as absent.
        row("last check", "lastUpdateCheck=1700000000.5\n", {{"lastUpdateCheck", 1700000000.5}});
        row("last check not a number", "lastUpdateCheck=soon\n");
        row("last check infinite", "lastUpdateCheck=inf\n");
        row("last check not a number at all", "lastUpdateCheck=nan\n");
        // The geometry is stored under LumettaMainWindow in the QSettings @ByteArray form; plain
        // text under that key reads as empty.
        row("window geometry", "LumettaMainWindow=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n",
            {{"windowGeometry", QByteArray("\x01\xd9\xd0\xcb")}});
        row("window geometry as text", "LumettaMainWindow=1\n");
        row("folders", "lastDirectory=/photos/a\nlastExportDirectory=/out\n",
            {{"lastDirectory", "/photos/a"}, {"lastExportDirectory", "/out"}});
        row("last folder a list", "lastDirectory=/a, /b\n");
        // A single value reads as a one-item list.
        row("one recent folder", "recentDirectories=/a\n", {{"recentDirectories", QStringList{"/a"}}});
        row("recent folders", "recentDirectories=/a, /b\n", {{"recentDirectories", QStringList{"/a", "/b"}}});
    }

    void storedValuesReadWithDefaultsAndRanges()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariantMap, changed);
        QVariantMap expected = {
            {"sortKey", 0},
            {"sortAscending", true},
            {"activeFilter", QVariant()},
            {"recursiveScan", false},
            {"onlyRated", false},
            {"sidebarVisible", true},
            {"thumbBucket", 0},
            {"lastUpdateCheck", QVariant()},
            {"windowGeometry", QByteArray()},
            {"lastDirectory", QVariant()},
            {"lastExportDirectory", QVariant()},
            {"recentDirectories", QStringList()},
        };
        // Rows override only the getters they name.
        expected.insert(changed);
        QVERIFY(storeFile(stored));
        const QVariantMap actual = readAll(Settings());
        // Key sets must match first, so a getter added to readAll() but not to expected fails
        // here.
        QCOMPARE(actual.keys(), expected.keys());
        for (auto value = expected.cbegin(); value != expected.cend(); ++value)
            QVERIFY2(actual[value.key()] == value.value(),
                     qPrintable(value.key() + QStringLiteral(": ") + actual[value.key()].toString()));
    }

    // The file written is the one earlier versions wrote and read: same keys,
    // same value formats; absent values leave no key behind.
    void settersWriteTheFileFormat()
    {
        QVERIFY(storeFile(""));
        {
            // The file is read only after this Settings object is gone.
            Settings settings;
            settings.setSortKey(SortKey::captureDate);
            settings.setSortAscending(false);
            settings.setActiveFilter(QStringLiteral("jpg"));
            settings.setRecursiveScan(true);
            settings.setOnlyRated(false);
            settings.setSidebarVisible(false);
            settings.setThumbBucket(9);
            settings.setLastUpdateCheck(1700000000.5);
            settings.setWindowGeometry(QByteArray("\x01\xd9"));
            settings.setLastDirectory(QStringLiteral("/photos/a"));
            settings.setLastExportDirectory(QStringLiteral("/out"));
            settings.setRecentDirectories({QStringLiteral("/a"), QStringLiteral("/b")});
        }
        // Keys come sorted, with the capitalised LumettaMainWindow first; onlyRated=false is
        // written though it is the default, and the step 9 becomes 4.
        QCOMPARE(fileText(),
                 QByteArray("[General]\n"
                            "LumettaMainWindow=@ByteArray(\\x1\\xd9)\n"
                            "activeFilter=jpg\n"
                            "lastDirectory=/photos/a\n"
                            "lastExportDirectory=/out\n"
                            "lastUpdateCheck=1700000000.5\n"
                            "onlyRated=false\n"
                            "recentDirectories=/a, /b\n"
                            "recursiveScan=true\n"
                            "sidebarVisible=false\n"
                            "sortAscending=false\n"
                            "sortKey=2\n"
                            "thumbBucket=4\n"));
        {
            Settings settings;
            // An absent filter and an empty list remove their keys; -1 for the step is written as
            // 0.
            settings.setActiveFilter(std::nullopt);
            settings.setRecentDirectories({});
            settings.setThumbBucket(-1);
        }
        const QByteArray text = fileText();
        QVERIFY(!text.contains("activeFilter"));
        QVERIFY(!text.contains("recentDirectories"));
        QVERIFY(text.contains("thumbBucket=0\n"));

        // After clear() and a reread, the getters give their defaults again.
        Settings().clear();
        TestSupport::rereadSettingsFile();
        QCOMPARE(Settings().sortKey(), SortKey::name);
        QVERIFY(!Settings().lastDirectory());
    }

    // The focus sort and the culling filter choices come back from the file;
    // a filter text written before them still reads.
    void sortKeyAndFilterChoicesRoundTrip()
    {
        // Filter text without the best or burst words still reads.
        QVERIFY(storeFile("ratingFilter=stars>=3 label:green\n"));
        RatingFilter older;
        older.setMinimumStars(3);
        older.setLabelChecked(ColourLabel::green, true);
        QCOMPARE(Settings().ratingFilter(), older);

        RatingFilter filter = older;
        filter.setBestOnly(true);
        filter.setBurstsOnly(true);
        {
            Settings settings;
            settings.setSortKey(SortKey::focus);
            settings.setRatingFilter(filter);
        }
        // Written with best and burst between the stars and the label, in quotes.
        QVERIFY(fileText().contains("ratingFilter=\"stars>=3 best burst label:green\"\n"));
        QVERIFY(fileText().contains("sortKey=3\n"));
        TestSupport::rereadSettingsFile();
        QCOMPARE(Settings().sortKey(), SortKey::focus);
        QCOMPARE(Settings().ratingFilter(), filter);
    }

    // A name that is not UTF-8 comes back with its bytes from the file itself,
    // as at the next start; other paths stay plain text in it.
    void pathsComeBackFromTheFile()
    {
        const QString plain = QStringLiteral("/photos/café");
        QVERIFY(storeFile(""));
        {
            Settings settings;
            settings.setLastDirectory(oddFolder);
            settings.setLastExportDirectory(oddFolder);
            settings.setRecentDirectories({plain, oddFolder});
        }
        // The name with byte 0xE9 is stored as a file URL with %E9, while the plain name keeps its
        // UTF-8 text, so both forms share one list.
        QCOMPARE(fileText(), QByteArray("[General]\n"
                                        "lastDirectory=file:///photos/caf%E9\n"
                                        "lastExportDirectory=file:///photos/caf%E9\n"
                                        "recentDirectories=/photos/caf\xc3\xa9, file:///photos/caf%E9\n"));
        TestSupport::rereadSettingsFile();
        const Settings settings;
        // Back to the exact bytes on disk after the reread.
        QCOMPARE(FilePath::toNative(settings.lastDirectory().value_or(QString())), QByteArray("/photos/caf\xe9"));
        QCOMPARE(settings.lastExportDirectory(), oddFolder);
        QCOMPARE(settings.recentDirectories(), (QStringList{plain, oddFolder}));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
