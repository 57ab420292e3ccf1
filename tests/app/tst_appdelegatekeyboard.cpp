#include "AppDelegate.h"

#include "grid/GridCollectionView.h"

#include "ratings/RatingStore.h"

#include "TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

namespace {

QSettings settings() { return QSettings(QStringLiteral("Lumetta"), QStringLiteral("Lumetta")); }

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

QToolButton* toolButton(QWidget* window, const QString& text)
{
    const QList<QToolButton*> buttons = window->findChildren<QToolButton*>();
    return *std::find_if(buttons.begin(), buttons.end(), [&](QToolButton* button) { return button->text() == text; });
}

} // namespace

// Sixty files n000.jpg, n001.png, … n059.png in a small window, so the grid scrolls.
class AppDelegateKeyboardTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_folder;
    std::unique_ptr<AppDelegate> m_delegate;

    AppDelegate& open()
    {
        settings().clear();
        m_delegate = std::make_unique<AppDelegate>();
        m_delegate->applicationDidFinishLaunching({m_folder});
        AppDelegate& delegate = *m_delegate;
        if (!QTest::qWaitFor([&] { return delegate.items().size() == 60 && !delegate.isLoading(); }))
            qFatal("the test folder did not load");
        delegate.window()->resize(640, 420);
        if (!QTest::qWaitForWindowActive(delegate.window()))
            qFatal("the window did not become active");
        return delegate;
    }

    static void key(AppDelegate& delegate, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(delegate.window()->windowHandle(), key, modifiers);
    }

    static QString selectedName(AppDelegate& delegate)
    {
        const QList<ImageItem> items = delegate.selectedItems();
        QStringList names;
        for (const ImageItem& item : items)
            names.append(QFileInfo(item.url).fileName());
        return names.join(QLatin1Char(','));
    }

    static std::optional<qsizetype> selectedFlat(AppDelegate& delegate) { return delegate.currentFlatSelection(); }

    static bool selectionInView(AppDelegate& delegate)
    {
        GridCollectionView* grid = delegate.collectionView();
        const GridIndexPath path = *delegate.indexMap().indexPath(*selectedFlat(delegate));
        return grid->viewport()->rect().intersects(grid->visualRect(path));
    }

    static void clickItem(AppDelegate& delegate, qsizetype flat)
    {
        GridCollectionView* grid = delegate.collectionView();
        const GridIndexPath path = *delegate.indexMap().indexPath(flat);
        grid->scrollToItem(path);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(path).center());
    }

private slots:
    void initTestCase()
    {
        m_folder = m_root.path() + QStringLiteral("/Keys");
        QDir().mkpath(m_folder);
        for (int i = 0; i < 60; ++i)
            QVERIFY(TestSupport::writeFile(m_folder + QStringLiteral("/n%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? "png" : "jpg")));
    }

    void cleanup() { m_delegate.reset(); }

    void toolbarControlsLeaveTheKeysToTheGrid_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("sort segment") << "sort";
        QTest::newRow("format pop-up") << "filter";
        QTest::newRow("size slider") << "size";
        QTest::newRow("open button") << "open";
    }

    void toolbarControlsLeaveTheKeysToTheGrid()
    {
        QFETCH(QString, control);
        AppDelegate& delegate = open();
        QWidget* window = delegate.window();
        clickItem(delegate, 0);
        QCOMPARE(QApplication::focusWidget(), delegate.collectionView());

        if (control == QLatin1String("sort")) {
            click(toolButton(window, QStringLiteral("日期")));
            QCOMPARE(delegate.sortKey(), SortKey::date);
        } else if (control == QLatin1String("filter")) {
            auto* popup = window->findChild<QComboBox*>();
            click(popup);
            QTRY_VERIFY(popup->view()->isVisible());
            QTest::keyClick(popup->view(), Qt::Key_Escape);
            QTRY_VERIFY(!popup->view()->isVisible());
        } else if (control == QLatin1String("size")) {
            auto* slider = window->findChild<QSlider*>();
            // Drag the handle from the smallest size to the largest.
            const QPoint handle(4, slider->height() / 2);
            QTest::mousePress(slider, Qt::LeftButton, {}, handle);
            QTest::mouseMove(slider, QPoint(slider->width() - 2, handle.y()));
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() - 2, handle.y()));
            QVERIFY(slider->value() > 0);
        } else {
            click(toolButton(window, QStringLiteral("打开")));
            QFileDialog* panel = nullptr;
            QTRY_VERIFY((panel = window->findChild<QFileDialog*>()));
            panel->reject();
            QTRY_VERIFY(QApplication::activeWindow() == window);
        }

        QTRY_COMPARE(QApplication::focusWidget(), delegate.collectionView());
        const qsizetype before = *selectedFlat(delegate);
        key(delegate, Qt::Key_Right);
        QCOMPARE(selectedFlat(delegate), before + 1);
        key(delegate, Qt::Key_3);
        QCOMPARE(delegate.ratingStore().rating(delegate.selectedItems().first().url), 3);
        key(delegate, Qt::Key_End);
        QCOMPARE(selectedFlat(delegate), 59);
    }

    void aWheelPassingOverTheToolbarChangesNothing()
    {
        AppDelegate& delegate = open();
        QWidget* window = delegate.window();
        auto* slider = window->findChild<QSlider*>();
        auto* popup = window->findChild<QComboBox*>();
        QToolButton* segment = toolButton(window, QStringLiteral("日期"));
        for (QWidget* control : {static_cast<QWidget*>(slider), static_cast<QWidget*>(popup), static_cast<QWidget*>(segment)}) {
            const QPointF at = control->rect().center();
            QWheelEvent wheel(at, control->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
        }
        QCOMPARE(slider->value(), 0);
        QCOMPARE(popup->currentIndex(), 0);
        QCOMPARE(delegate.sortKey(), SortKey::name);
    }

    void searchFieldTakesTheKeysOnlyWhileTyping()
    {
        AppDelegate& delegate = open();
        auto* field = delegate.window()->findChild<QLineEdit*>();
        GridCollectionView* grid = delegate.collectionView();
        QCOMPARE(QApplication::focusWidget(), grid);

        click(field);
        QCOMPARE(QApplication::focusWidget(), field);
        for (const char c : {'n', '0', '1'})
            QTest::keyClick(delegate.window()->windowHandle(), c);
        key(delegate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(delegate.searchQuery(), QStringLiteral("n01")); // at once, without the pause
        QCOMPARE(delegate.visibleItems().size(), 10);

        click(field);
        QTest::keyClick(delegate.window()->windowHandle(), '2');
        key(delegate, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), grid);
        QCOMPARE(field->text(), QStringLiteral("n012"));

        click(field);
        key(delegate, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), grid);

        key(delegate, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->selectedText(), QStringLiteral("n012"));
    }

    void menuShortcutsWinOverTheGridsKeys()
    {
        AppDelegate& delegate = open();
        clickItem(delegate, 4);
        const QString url = delegate.selectedItems().first().url;
        key(delegate, Qt::Key_1, Qt::ControlModifier);
        QVERIFY(!delegate.sortAscending());
        QCOMPARE(delegate.ratingStore().rating(url), 0);
        key(delegate, Qt::Key_1);
        QCOMPARE(delegate.ratingStore().rating(url), 1);
    }

    void homeEndAndPageKeysMoveTheSelection()
    {
        AppDelegate& delegate = open();
        GridCollectionView* grid = delegate.collectionView();
        key(delegate, Qt::Key_End);
        QCOMPARE(selectedFlat(delegate), 59);
        QVERIFY(selectionInView(delegate));
        key(delegate, Qt::Key_Home);
        QCOMPARE(selectedFlat(delegate), 0);
        QVERIFY(selectionInView(delegate));

        const int page = grid->itemsPerPage();
        QVERIFY(page >= grid->itemsPerRow() && page < 30);
        key(delegate, Qt::Key_PageDown);
        QCOMPARE(selectedFlat(delegate), page);
        QVERIFY(selectionInView(delegate));
        key(delegate, Qt::Key_PageUp);
        QCOMPARE(selectedFlat(delegate), 0);

        key(delegate, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(grid->selectedCount(), 60);
    }

    void theSelectionStaysInViewAfterSortSearchAndFilter()
    {
        AppDelegate& delegate = open();
        auto* field = delegate.window()->findChild<QLineEdit*>();
        key(delegate, Qt::Key_Home);
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));

        key(delegate, Qt::Key_1, Qt::ControlModifier); // descending: the first file goes last
        QCOMPARE(selectedFlat(delegate), 59);
        QVERIFY(selectionInView(delegate));

        click(field);
        for (const char c : {'n', '0', '0'})
            QTest::keyClick(delegate.window()->windowHandle(), c);
        key(delegate, Qt::Key_Return);
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));
        QVERIFY(selectionInView(delegate));

        auto* popup = delegate.window()->findChild<QComboBox*>();
        click(popup);
        QTRY_VERIFY(popup->view()->isVisible());
        QCOMPARE(popup->itemText(1), QStringLiteral(".jpg"));
        QTest::keyClick(popup->view(), Qt::Key_Down);
        QTest::keyClick(popup->view(), Qt::Key_Return);
        QTRY_COMPARE(delegate.activeFilter(), std::optional<QString>(QStringLiteral("jpg")));
        QCOMPARE(selectedName(delegate), QStringLiteral("n000.jpg"));
        QVERIFY(selectionInView(delegate));
        QCOMPARE(QApplication::focusWidget(), delegate.collectionView());
    }
};

QTEST_MAIN(AppDelegateKeyboardTest)
#include "tst_appdelegatekeyboard.moc"
