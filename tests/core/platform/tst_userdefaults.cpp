#include "platform/UserDefaults.h"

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
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Lumetta");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/Lumetta.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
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
        QVERIFY(!defaults.boolean(QStringLiteral("number")));
        QCOMPARE(defaults.text(QStringLiteral("name")), std::optional<QString>(QStringLiteral("cr3")));
        QVERIFY(!defaults.text(QStringLiteral("list"))); // a list is not a text
        QCOMPARE(defaults.texts(QStringLiteral("list")), QStringList({"a", "b"}));
        QCOMPARE(defaults.texts(QStringLiteral("name")), QStringList{"cr3"});
    }

    void absentTextRemovesTheKey()
    {
        UserDefaults defaults;
        defaults.set(QStringLiteral("activeFilter"), std::optional<QString>(QStringLiteral("jpg")));
        QCOMPARE(defaults.text(QStringLiteral("activeFilter")), std::optional<QString>(QStringLiteral("jpg")));
        defaults.set(QStringLiteral("activeFilter"), std::optional<QString>());
        QVERIFY(!defaults.text(QStringLiteral("activeFilter")));
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_userdefaults.moc"
