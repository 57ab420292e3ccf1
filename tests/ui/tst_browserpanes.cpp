/*
 * Checks BrowserPanes' labels and colours. The footer cuts long text to its width with an ellipsis
 * but keeps the whole text. The empty-folder hint keeps two lines and wraps long text at a capped
 * width. The footer, name, selection, border and placeholder colours are measured with
 * SystemColors::contrastRatio in a light and a dark palette. The last test pins contrastRatio and
 * over to known values, so the thresholds used above mean what they say.
 */
#include "BrowserPanes.h"
#include "ElidingLabel.h"
#include "SystemColors.h"
#include "grid/GridColors.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QtTest>

namespace {

// The style's standard palette is the light case; SystemColors::darkPalette gives the dark one.
QPalette lightPalette() { return QApplication::style()->standardPalette(); }

} // namespace

class BrowserPanesTest : public QObject {
    Q_OBJECT

private slots:
    void longFooterEndsWithAnEllipsis()
    {
        BrowserPanes panes;
        panes.resize(700, 500);
        panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panes));
        auto* footer = static_cast<ElidingLabel*>(panes.footerLabel());
        QCOMPARE(footer->font().pixelSize(), 11);
        const QString text = QStringLiteral("共 120 张图片 · 已选 3 张    Ctrl+E 导出 · 空格预览 · ⌫ 移到废纸篓 · 1-5 评分 · "
                                            "Ctrl+I 文件信息 · Ctrl+C 拷贝 · 拖动框选 · 方向键选择");
        footer->setText(text);
        QCOMPARE(footer->text(), text); // the whole text stays the label's text
        // This is the painted text: the width cut it, so it ends in U+2026, and with that one
        // character chopped it must be a prefix of the full text.
        const QString shown = footer->shownText();
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(text.startsWith(shown.chopped(1)));
        QVERIFY(footer->fontMetrics().horizontalAdvance(shown) <= footer->contentsRect().width());

        // Wide enough, nothing is cut.
        panes.resize(1400, 500);
        // QTRY, because the wider layout reaches the label only with later events.
        QTRY_COMPARE(footer->shownText(), text);
    }

    void emptyHintKeepsItsTwoLinesInAWideWindow()
    {
        BrowserPanes panes;
        panes.resize(1100, 700);
        panes.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panes));
        QLabel* hint = panes.emptyLabel();
        QCOMPARE(hint->font().pixelSize(), 16);
        const int line = hint->fontMetrics().lineSpacing();
        // At least two line spacings but fewer than three: the hint shows exactly two lines.
        QTRY_VERIFY(hint->height() >= 2 * line && hint->height() < 3 * line);

        // A long text wraps into wide lines, never wider than 500.
        hint->setText(QStringLiteral("无法读取该文件夹\n") + QString(80, QChar(0x56fe)));
        QTRY_VERIFY(hint->width() > 400);
        // The check allows the width to run two pixels past 500.
        QVERIFY(hint->width() <= 502);
        // The 80 characters cannot fit on one line of at most 502 pixels, so the hint has at least
        // three lines.
        QVERIFY(hint->height() >= 3 * line);
    }

    // WCAG contrast of the text colours as painted on the window background.
    void textIsReadableInLightAndDark_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << lightPalette();
        QTest::newRow("dark") << SystemColors::darkPalette();
    }

    void textIsReadableInLightAndDark()
    {
        QFETCH(QPalette, palette);
        BrowserPanes panes;
        panes.setPalette(palette);
        const QColor window = panes.palette().color(QPalette::Window);
        const QColor footer = panes.footerLabel()->palette().color(QPalette::WindowText);
        // over first paints the footer colour, which may be translucent, onto the window colour,
        // so the ratio is measured between the painted text and its background; 4.5 is the WCAG AA
        // level for normal text.
        const qreal footerContrast = SystemColors::contrastRatio(SystemColors::over(footer, window), window);
        QVERIFY2(footerContrast >= 4.5, qPrintable(QString::number(footerContrast)));
        // The file names under the thumbnails use the same secondary colour.
        const qreal nameContrast =
            SystemColors::contrastRatio(SystemColors::over(GridColors::secondaryLabel(palette), window), window);
        QVERIFY2(nameContrast >= 4.5, qPrintable(QString::number(nameContrast)));
        // Selected names stand on the accent plate.
        const qreal selectedContrast = SystemColors::contrastRatio(GridColors::selectedLabel(palette),
                                                                   GridColors::selectedContentBackground(palette));
        // Neither colour is composited here: the label and plate colours are compared as they are.
        QVERIFY2(selectedContrast >= 4.5, qPrintable(QString::number(selectedContrast)));
        // The thumbnail's edge and the placeholder are faint washes, not dark slabs.
        const QColor border = SystemColors::over(GridColors::thumbnailBorder(palette), window);
        // This is an upper bound: below 1.3 the painted edge barely differs from the window.
        QVERIFY(SystemColors::contrastRatio(border, window) < 1.3);
        const QColor placeholder = SystemColors::over(GridColors::placeholder(palette), window);
        QVERIFY(SystemColors::contrastRatio(placeholder, window) < 1.3);
    }

    void contrastRatioMatchesKnownPairs()
    {
        // Black on white is (1 + 0.05) / (0 + 0.05) = 21, which becomes 2100 once scaled by 100
        // and rounded.
        QCOMPARE(qRound(SystemColors::contrastRatio(Qt::black, Qt::white) * 100), 2100);
        // The grey 0x767676 on white comes to about 4.54, just above the 4.5 floor used above.
        QCOMPARE(qRound(SystemColors::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
        // Half-opaque black over white gives 255 × (1 − 128/255) = 127 in each channel.
        QCOMPARE(SystemColors::over(QColor(0, 0, 0, 128), Qt::white).red(), 127);
    }
};

QTEST_MAIN(BrowserPanesTest)
#include "tst_browserpanes.moc"
