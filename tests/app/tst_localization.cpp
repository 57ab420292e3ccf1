/*
 * Checks that the interface speaks Chinese when the process runs with no language set. main clears
 * LC_ALL and LC_MESSAGES and sets LANG=C before the QApplication exists, then installs
 * Localization on it, so every test runs under that session. The first tests check the app's own
 * strings, the day titles and folder errors, plus the buttons and labels of Qt's own dialogs. The
 * data-driven test feeds Localization::environmentNamesNoLanguage combinations of the three
 * variables and puts back main's values after each row.
 */
#include "AppDelegate.h"
#include "Localization.h"

#include "TestSupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

// The whole process runs as a session started without a language: LANG=C, as
// ssh, cron, containers and bare window managers leave it.
class LocalizationTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;

    // A null value unsets the variable, while an empty but non-null one sets it to the empty
    // string; the "empty LANG" row relies on the difference.
    static void setEnvironment(const char* name, const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private slots:
    void dayTitlesAreChineseUnderTheCLocale()
    {
        const QString folder = m_root.filePath(QStringLiteral("Old"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/a.jpg");
        QVERIFY(TestSupport::writeFile(file));
        // The file's day must come from its modification time, which is set to a fixed local noon.
        const qint64 seconds = QDateTime(QDate(2004, 6, 9), QTime(12, 0)).toSecsSinceEpoch();
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // Both access and modification times are set; utimensat returns 0 on success.
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);

        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(folder);
        QTRY_VERIFY(delegate.library().currentDirectory() == folder && delegate.library().items().size() == 1 && !delegate.library().isLoading());
        // Sorting by date groups the items into day sections; one file gives one group.
        delegate.commandActions()->sortByDate->trigger();
        QTRY_COMPARE(delegate.context().sections().groups.size(), 1);
        QCOMPARE(delegate.grid().headerTitle(0), QStringLiteral("2004年6月9日"));
    }

    void folderErrorsAreChineseUnderTheCLocale()
    {
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching({});
        delegate.loadDirectory(m_root.filePath(QStringLiteral("Missing")));
        QTRY_VERIFY(delegate.library().scanError().has_value());
        // The scan error is the system's text for the missing path, given in Chinese.
        QCOMPARE(*delegate.library().scanError(), QStringLiteral("没有那个文件或目录"));
        // The footer names the folder by its last component before the reason.
        QVERIFY(delegate.windowController().footerText().startsWith(QStringLiteral("无法读取 Missing：没有那个文件或目录")));
        QCOMPARE(delegate.windowController().emptyStateText(), QStringLiteral("无法读取该文件夹\n没有那个文件或目录"));
    }

    void qtDialogsAreChinese()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Lumetta"), QStringLiteral("？"),
                        QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

        QFileDialog dialog(nullptr, QString(), m_root.path());
        // Qt's own widget dialog is forced so that its buttons and labels exist as children to
        // search.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels.append(label->text());
        // On failure, VERIFY2 prints every label found, joined by '|'.
        QVERIFY2(labels.contains(QStringLiteral("查找范围：")), qPrintable(labels.join(QLatin1Char('|'))));
        dialog.reject();
    }

    void onlyAnUnsetOrCLocaleGivesWayToChinese_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<bool>("noLanguage");
        // A default QByteArray is null, which setEnvironment turns into an unset variable.
        const QByteArray unset;
        QTest::newRow("nothing set") << unset << unset << unset << true;
        QTest::newRow("LANG=C") << unset << unset << QByteArray("C") << true;
        QTest::newRow("LANG=C.UTF-8") << unset << unset << QByteArray("C.UTF-8") << true;
        QTest::newRow("LANG=POSIX") << unset << unset << QByteArray("POSIX") << true;
        QTest::newRow("empty LANG") << unset << unset << QByteArray("") << true;
        QTest::newRow("LANG=de_DE.UTF-8") << unset << unset << QByteArray("de_DE.UTF-8") << false;
        QTest::newRow("LANG=zh_CN.UTF-8") << unset << unset << QByteArray("zh_CN.UTF-8") << false;
        // LC_ALL overrides both other variables, so C wins over a German LANG.
        QTest::newRow("LC_ALL=C over LANG=de_DE") << QByteArray("C") << unset << QByteArray("de_DE.UTF-8") << true;
        // LC_MESSAGES outranks LANG, so a French value wins even though LANG is C.
        QTest::newRow("LC_MESSAGES=fr_FR over LANG=C") << unset << QByteArray("fr_FR.UTF-8") << QByteArray("C") << false;
        QTest::newRow("LC_ALL=en_US over LC_MESSAGES=C")
            << QByteArray("en_US.UTF-8") << QByteArray("C") << unset << false;
    }

    void onlyAnUnsetOrCLocaleGivesWayToChinese()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(bool, noLanguage);
        setEnvironment("LC_ALL", lcAll);
        setEnvironment("LC_MESSAGES", lcMessages);
        setEnvironment("LANG", lang);
        // Read before the variables are restored, so the row's settings are what is measured.
        const bool result = Localization::environmentNamesNoLanguage();
        setEnvironment("LC_ALL", {});
        setEnvironment("LC_MESSAGES", {});
        // Restores the session main set up, so later rows and tests still run under C.
        setEnvironment("LANG", "C");
        QCOMPARE(result, noLanguage);
    }
};

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, so it and Localization::install see a session with
    // no language.
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "C");
    QApplication application(argc, argv);
    Localization::install(application);
    LocalizationTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localization.moc"
