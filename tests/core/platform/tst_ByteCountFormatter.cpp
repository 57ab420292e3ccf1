/*
 * Checks ByteCountFormatter::fileSize in the C locale. Units step by 1000, whole bytes show below
 * 1000, and zero reads "Zero KB". Kilobytes round to whole numbers, megabytes to one decimal and
 * gigabytes to two, with trailing zeros dropped.
 */
#include "platform/ByteCountFormatter.h"

#include <QLocale>
#include <QtTest>

class ByteCountFormatterTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(532) << "532 bytes";
        QTest::newRow("just under a kilobyte") << qint64(999) << "999 bytes";
        QTest::newRow("one kilobyte is 1000 bytes") << qint64(1000) << "1 KB";
        // 1500 bytes is 1.5 KB, rounded to a whole 2.
        QTest::newRow("kilobytes round") << qint64(1500) << "2 KB";
        // 999,600 bytes would round to 1000 KB, so it moves up a unit and shows as 1 MB.
        QTest::newRow("rounding carries to MB") << qint64(999'600) << "1 MB";
        QTest::newRow("megabytes, one decimal") << qint64(12'345'678) << "12.3 MB";
        QTest::newRow("whole megabytes") << qint64(2'000'000) << "2 MB";
        QTest::newRow("gigabytes, two decimals") << qint64(1'254'000'000) << "1.25 GB";
        QTest::newRow("terabytes") << qint64(3'000'000'000'000) << "3 TB";
    }

    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(ByteCountFormatter::fileSize(bytes), text);
    }
};

QTEST_GUILESS_MAIN(ByteCountFormatterTest)
#include "tst_ByteCountFormatter.moc"
