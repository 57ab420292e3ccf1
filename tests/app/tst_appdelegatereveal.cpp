/*
 * Checks what revealing a file does when nothing can open folders. The session bus address is
 * unset and PATH holds only an empty folder, so neither a bus service nor a helper program can be
 * reached. Ctrl+R on the selected a.jpg, and the reveal button in an export's report, must each
 * raise an alert whose detail ends with the path in question. When a handler for file URLs is
 * registered, it receives the containing folder and no alert appears.
 */
#include "AppDelegate.h"

#include "platform/Settings.h"

#include "TestSupport.h"
#include "WindowSupport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

// "在 Finder 中显示" (Ctrl+R) on a desktop without a file manager on D-Bus and
// without xdg-open: the folder goes to the desktop's handler, and when there
// is none the user is told, from the window and from an export's report.
class AppDelegateRevealTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QTemporaryDir m_bin; // the only folder on PATH, empty
    QString m_folder;

    void reveal(AppDelegate& delegate)
    {
        // Ctrl+R goes to the window, which delivers it to its focused widget.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    }

    // QTRY_VERIFY can be used here because this helper returns void; on failure it returns from
    // the helper only.
    void open(AppDelegate& delegate)
    {
        delegate.applicationDidFinishLaunching({m_folder});
        QTRY_VERIFY(delegate.library().items().size() == 1 && !delegate.library().isLoading());
        QVERIFY(QTest::qWaitForWindowActive(delegate.window()));
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_Right); // selects a.jpg
        QCOMPARE(delegate.context().selectedItems().size(), 1);
    }

private slots:
    void initTestCase()
    {
        // The environment is changed before any AppDelegate exists, so every test sees no session
        // bus and an empty PATH.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("PATH", QFile::encodeName(m_bin.path()));
        TestSupport::freshSettings();
        m_folder = m_root.path() + QStringLiteral("/Shoot");
        QDir().mkpath(m_folder);
        QVERIFY(TestSupport::writeFile(m_folder + QStringLiteral("/a.jpg")));
    }

    void withNothingToOpenFoldersTheUserIsTold()
    {
        AppDelegate delegate;
        open(delegate);
        reveal(delegate);
        QMessageBox* alert = nullptr;
        // The doubled parentheses mark the assignment inside the condition as intended.
        QTRY_VERIFY((alert = WindowSupport::visible<QMessageBox>(delegate.window())));
        QCOMPARE(alert->text(), QStringLiteral("无法在文件管理器中显示"));
        QCOMPARE(alert->informativeText(), QStringLiteral("没有文件管理器响应，也没有可以打开文件夹的程序。它位于：\n")
                                               + m_folder + QStringLiteral("/a.jpg"));
        WindowSupport::clickButton(alert, QStringLiteral("好"));
    }

    void revealingAnExportWithNothingToOpenFoldersIsTold()
    {
        const QString destination = m_root.path() + QStringLiteral("/Picks");
        QVERIFY(QDir().mkpath(destination));
        AppDelegate delegate;
        open(delegate);
        // Ctrl+E starts an export. Its sheet leads to a folder chooser, and then to a report whose
        // button reveals the destination.
        QTest::keyClick(delegate.window()->windowHandle(), Qt::Key_E, Qt::ControlModifier);
        QMessageBox* sheet = nullptr;
        QTRY_VERIFY((sheet = WindowSupport::visible<QMessageBox>(delegate.window())));
        WindowSupport::clickButton(sheet, QStringLiteral("选择导出位置…"));
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = WindowSupport::visible<QFileDialog>(delegate.window())));
        WindowSupport::choose(chooser, destination);
        QTRY_VERIFY((sheet = WindowSupport::visible<QMessageBox>(delegate.window()))
                    && sheet->text() == QStringLiteral("导出完成"));
        WindowSupport::clickButton(sheet, QStringLiteral("在 Finder 中显示"));
        QTRY_VERIFY((sheet = WindowSupport::visible<QMessageBox>(delegate.window()))
                    && sheet->text() == QStringLiteral("无法在文件管理器中显示"));
        QCOMPARE(sheet->informativeText(),
                 QStringLiteral("没有文件管理器响应，也没有可以打开文件夹的程序。它位于：\n") + destination);
        WindowSupport::clickButton(sheet, QStringLiteral("好"));
    }

    void aHandlerThatOpensTheFolderRaisesNoAlert()
    {
        UrlCatcher desktop;
        // File URLs passed to QDesktopServices::openUrl now reach desktop's open slot, which
        // records them in opened.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        AppDelegate delegate;
        open(delegate);
        reveal(delegate);
        // The handler receives the folder that holds a.jpg, not the file.
        QTRY_COMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(m_folder)});
        QTest::qWait(50); // a quiet period: no alert may follow
        QVERIFY(!WindowSupport::visible<QMessageBox>(delegate.window()));
        // desktop is destroyed when the test returns, so its registration is removed first.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

QTEST_MAIN(AppDelegateRevealTest)
#include "tst_appdelegatereveal.moc"
