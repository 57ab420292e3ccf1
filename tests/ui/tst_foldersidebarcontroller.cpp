/*
 * Drives FolderSidebarController's tree view with real clicks and keys over a temporary Album
 * folder. setRoot puts a single row for the root at the top, selected and expanded. Its children
 * are the subfolders, shown in natural, case-insensitive order, with hidden ones left out. Rows
 * arrive with later events, so counts are awaited with QTRY. Clicking a row, or pressing Return on
 * it, passes its path to onOpenFolder; expanding a row or moving with the arrows does not.
 */
#include "sidebar/FolderSidebarController.h"

#include "TestSupport.h"

#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace {

QStringList rowTexts(const QAbstractItemModel* model, const QModelIndex& parent)
{
    // Returns the column-0 texts of parent's direct children in row order; an invalid parent gives
    // the top-level rows.
    QStringList texts;
    for (int row = 0; row < model->rowCount(parent); ++row)
        texts.append(model->index(row, 0, parent).data().toString());
    return texts;
}

// Where a click toggles the row's expansion: the arrow left of its text.
QPoint arrowOf(const QTreeView* view, const QModelIndex& index)
{
    const QRect rect = view->visualRect(index);
    // The arrow sits in the indentation band left of the row's rect, and half an indentation in
    // lands in its middle: a left edge of 40 with indentation 20 gives x = 30.
    return QPoint(rect.left() - view->indentation() / 2, rect.center().y());
}

} // namespace

class FolderSidebarControllerTest : public QObject {
    Q_OBJECT

private:
    // Holds the Album fixture for the whole test case; each test builds a new controller over it.
    QTemporaryDir m_dir;
    QString m_root;
    // Holds every folder passed to onOpenFolder, in order; tests read it to tell choosing a folder
    // apart from moving or expanding.
    QStringList m_chosen;
    std::unique_ptr<FolderSidebarController> m_controller;

    QTreeView* view() const { return m_controller->view(); }
    QAbstractItemModel* model() const { return view()->model(); }
    QModelIndex rootRow() const { return model()->index(0, 0); }

private slots:
    void initTestCase()
    {
        m_root = m_dir.path() + QStringLiteral("/Album");
        // .hidden exists so the listing can be shown to leave it out, and B holds inner so that
        // one row has children.
        for (const char* folder : {"B/inner", "a10", "a2", ".hidden", "leaf"})
            QVERIFY(QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(folder)));
    }

    void init()
    {
        m_chosen.clear();
        // A fresh controller for each test, so no root, selection or expansion carries over;
        // cleanup destroys it again.
        m_controller = std::make_unique<FolderSidebarController>();
        m_controller->onOpenFolder = [this](const QString& folder) { m_chosen.append(folder); };
        view()->resize(220, 400);
        view()->show();
        QVERIFY(QTest::qWaitForWindowExposed(view()));
    }

    void cleanup() { m_controller.reset(); }

    void rootRowIsSelectedAndShowsItsSubfolders()
    {
        m_controller->setRoot(m_root);
        QCOMPARE(rowTexts(model(), {}), QStringList{"Album"});
        QCOMPARE(view()->selectionModel()->selectedIndexes(), QModelIndexList{rootRow()});
        QVERIFY(view()->isExpanded(rootRow()));
        // Natural order puts a2 before a10, and case is ignored, so B falls between a10 and leaf.
        QTRY_COMPARE(rowTexts(model(), rootRow()), (QStringList{"a2", "a10", "B", "leaf"}));

        // Choosing the root again changes nothing and opens nothing.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(rootRow()).center());
        QVERIFY(m_chosen.isEmpty());
    }

    void rootRowIsNamedAfterItsFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing slash") << m_root + QStringLiteral("/") << QStringLiteral("Album");
        // The file system root has no last component to name the row, so the row shows "/".
        QTest::newRow("file system root") << QStringLiteral("/") << QStringLiteral("/");
    }

    void rootRowIsNamedAfterItsFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, text);
        m_controller->setRoot(folder);
        QCOMPARE(rootRow().data().toString(), text);
    }

    void expandingARowListsItsChildren()
    {
        m_controller->setRoot(m_root);
        QTRY_COMPARE(model()->rowCount(rootRow()), 4);
        // Row 2 under the root is B, the only folder that has a subfolder.
        const QModelIndex b = model()->index(2, 0, rootRow());
        // Waited for, as the data behind the rows comes with later events.
        QTRY_VERIFY(model()->hasChildren(b));
        QVERIFY(!view()->isExpanded(b));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, arrowOf(view(), b));
        QVERIFY(view()->isExpanded(b));
        QVERIFY(m_chosen.isEmpty()); // expanding opens nothing
        QCOMPARE(rowTexts(model(), b), QStringList{"inner"});
        // The child row starts on the pixel just below B, so it is laid out directly under its
        // parent.
        QCOMPARE(view()->visualRect(model()->index(0, 0, b)).top(), view()->visualRect(b).bottom() + 1);
    }

    void clickingARowChoosesThatFolder()
    {
        m_controller->setRoot(m_root);
        QTRY_COMPARE(model()->rowCount(rootRow()), 4);
        // Row 1 under the root is a10.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(model()->index(1, 0, rootRow())).center());
        QCOMPARE(m_chosen, QStringList{m_root + QStringLiteral("/a10")});
    }

    // The arrows walk the tree and open nothing; Return opens the row reached.
    void arrowsMoveAndReturnOpens()
    {
        m_controller->setRoot(m_root);
        QTRY_COMPARE(model()->rowCount(rootRow()), 4);
        view()->setFocus();
        QTest::keyClick(view(), Qt::Key_Down);
        QTest::keyClick(view(), Qt::Key_Down);
        // The root row starts as current, so the two Down presses reach a2 and then a10.
        QCOMPARE(view()->currentIndex(), model()->index(1, 0, rootRow()));
        QVERIFY(m_chosen.isEmpty());
        QTest::keyClick(view(), Qt::Key_Return);
        QCOMPARE(m_chosen, QStringList{m_root + QStringLiteral("/a10")});
        QTest::keyClick(view(), Qt::Key_Up);
        QTest::keyClick(view(), Qt::Key_Up);
        QTest::keyClick(view(), Qt::Key_Enter);
        QCOMPARE(m_chosen.size(), 1); // the root row is open already
    }

    void noRootEmptiesTheTree()
    {
        m_controller->setRoot(m_root);
        QTRY_COMPARE(model()->rowCount(rootRow()), 4);
        m_controller->setRoot(std::nullopt);
        QCOMPARE(model()->rowCount(), 0);
        QVERIFY(view()->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(m_chosen.isEmpty());
    }

    void thousandsOfSubfoldersAreListedInTheBackground()
    {
        QTemporaryDir big;
        // The folders are made from 3000 down, so creation order cannot produce the expected
        // order; sorted as plain text, "day 10" would stand at row 1 instead of "day 2".
        for (int i = 3000; i >= 1; --i)
            QVERIFY(QDir().mkdir(big.path() + QStringLiteral("/day %1").arg(i)));
        m_controller->setRoot(big.path());
        // Nothing was read on this thread: the rows come with a later event.
        QCOMPARE(model()->rowCount(rootRow()), 0);
        QTRY_COMPARE(model()->rowCount(rootRow()), 3000);
        QCOMPARE(model()->index(1, 0, rootRow()).data().toString(), QStringLiteral("day 2"));
        QCOMPARE(model()->index(2999, 0, rootRow()).data().toString(), QStringLiteral("day 3000"));
        // The last row must be scrolled into view before its rect can take a click.
        view()->scrollToBottom();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(model()->index(2999, 0, rootRow())).center());
        QCOMPARE(m_chosen, QStringList{big.path() + QStringLiteral("/day 3000")});
    }
};

QTEST_MAIN(FolderSidebarControllerTest)
#include "tst_foldersidebarcontroller.moc"
