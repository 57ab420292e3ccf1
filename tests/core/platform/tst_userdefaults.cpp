/*
 * Checks that UserDefaults returns each setting as a typed optional: a key that is missing, or
 * whose value has the wrong kind, reads as empty. initTestCase writes the settings file first, so
 * the other slots depend on running after it. Setting an empty text removes its key. Paths written
 * with setPath and setPaths are read back after TestSupport::rereadSettingsFile, so they come from
 * the file as at a restart.
 */
#include "platform/UserDefaults.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

// Settings come back from a text file: values of the wrong kind must read as
// absent so callers fall back to their defaults.
class UserDefaultsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Built from the writable generic config location, so the file written here is the one
        // that the UserDefaults objects in the later slots read back.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumetta");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Lumetta.conf"));
        // Truncate drops anything an earlier run left in the file, so only the keys below exist;
        // the QFile closes the file when it goes out of scope.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Each key feeds one check: badNumber and badFlag hold text that parses as neither a
        // number nor a flag, and list holds a comma-separated value.
        file.write("[General]\nnumber=2\nbadNumber=2x\nflag=true\noff=false\nbadFlag=yes\nname=cr3\nlist=a, b\n");
    }

    void readsTypedOrNothing()
    {
        const UserDefaults defaults;
        QCOMPARE(defaults.integer(QStringLiteral("number")), std::optional<int>(2));
        QVERIFY(!defaults.integer(QStringLiteral("badNumber")));
        QVERIFY(!defaults.integer(QStringLiteral("missing")));
        QCOMPARE(defaults.boolean(QStringLiteral("flag")), std::optional<bool>(true));
        QCOMPARE(defaults.boolean(QStringLiteral("off")), std::optional<bool>(false));
        QVERIFY(!defaults.boolean(QStringLiteral("badFlag")));
        // A stored 2 is not taken as a flag, so a number never passes for a boolean.
        QVERIFY(!defaults.boolean(QStringLiteral("number")));
        QCOMPARE(defaults.text(QStringLiteral("name")), std::optional<QString>(QStringLiteral("cr3")));
        QVERIFY(!defaults.text(QStringLiteral("list"))); // a list is not a text
        // The comma-separated value splits into its parts, with the space after the comma gone.
        QCOMPARE(defaults.texts(QStringLiteral("list")), QStringList({"a", "b"}));
        // A single text also reads as a one-element list.
        QCOMPARE(defaults.texts(QStringLiteral("name")), QStringList{"cr3"});
    }

    void absentTextRemovesTheKey()
    {
        UserDefaults defaults;
        defaults.set(QStringLiteral("activeFilter"), std::optional<QString>(QStringLiteral("jpg")));
        QCOMPARE(defaults.text(QStringLiteral("activeFilter")), std::optional<QString>(QStringLiteral("jpg")));
        // An empty optional removes the key instead of storing an empty string, so text() finds
        // nothing afterwards.
        defaults.set(QStringLiteral("activeFilter"), std::optional<QString>());
        QVERIFY(!defaults.text(QStringLiteral("activeFilter")));
    }

    // A name that is not UTF-8 comes back with its bytes from the file itself,
    // as at the next start; other paths stay plain text in it.
    void pathsComeBackFromTheFile()
    {
        const QString odd = FilePath::fromNative("/photos/caf\xe9");
        const QString plain = QStringLiteral("/photos/café");
        {
            // The inner scope destroys this UserDefaults before the file is read again below.
            UserDefaults defaults;
            defaults.setPath(QStringLiteral("lastDirectory"), odd);
            defaults.setPaths(QStringLiteral("recentDirectories"), {plain, odd});
        }
        TestSupport::rereadSettingsFile();
        const UserDefaults defaults;
        // toNative gives back the raw bytes, so this checks that the byte UTF-8 cannot carry
        // survived the round trip through the file.
        QCOMPARE(FilePath::toNative(defaults.path(QStringLiteral("lastDirectory")).value_or(QString())),
                 QByteArray("/photos/caf\xe9"));
        QCOMPARE(defaults.paths(QStringLiteral("recentDirectories")), (QStringList{plain, odd}));
        // texts() reads the same list without any path handling, and its first entry equals the
        // plain path.
        QCOMPARE(defaults.texts(QStringLiteral("recentDirectories")).first(), plain);
        QVERIFY(!defaults.path(QStringLiteral("missing")));
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
