#include "entry_digits.h"
#include "lottery_app.h"
#include "range_check.h"
#include "windows_script_faces.h"

#include <QApplication>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <windows.h>

using namespace Qt::StringLiterals;

// The draw window on Windows' own platform plugin, as Windows users get it.
class TestWindowsDesktop : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void perMonitorDpiAware();
    void textsTakeTraditionalGlyphs_data();
    void textsTakeTraditionalGlyphs();
    void entryDrawsEveryAcceptedDigit_data();
    void entryDrawsEveryAcceptedDigit();
};

// As the program's main does.
void TestWindowsDesktop::initTestCase()
{
    addWindowsScriptFaces();
}

// Windows scales a program that does not declare itself DPI aware as a bitmap, which blurs its
// text; Qt declares per-monitor awareness (version 2) when it starts, and nothing may undo that.
// Wine tells the awareness of a window, not which version of it.
void TestWindowsDesktop::perMonitorDpiAware()
{
    QWidget master;
    LotteryApp app(&master);
    master.show();
    QVERIFY(QTest::qWaitForWindowExposed(&master));
    QCOMPARE(
        GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(HWND(master.winId()))),
        DPI_AWARENESS_PER_MONITOR_AWARE);
}

void TestWindowsDesktop::textsTakeTraditionalGlyphs_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");
    QTest::newRow("prompt") << u"label"_s << QString();
    QTest::newRow("button") << u"button"_s << QString();
    QTest::newRow("message") << u"result"_s << u"請輸入有效的數字範圍 (例如 1-100)"_s;
    QTest::newRow("busy") << u"result"_s << u"抽籤中..."_s;
    QTest::newRow("winner") << u"result"_s << u"恭喜!被抽中的是: 18446744073709551615號"_s;
}

// Every character of every text has a glyph, from Arial or a Traditional Chinese face: never
// a box for want of a font, never a Simplified or Japanese shape from the system's fallback.
void TestWindowsDesktop::textsTakeTraditionalGlyphs()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    QWidget master;
    LotteryApp app(&master);
    const QWidget *shown = widget == "label"_L1 ? static_cast<QWidget *>(app.label)
        : widget == "button"_L1                 ? static_cast<QWidget *>(app.draw_button)
                                                : static_cast<QWidget *>(app.result_label);
    if (text.isEmpty())
        text = widget == "label"_L1 ? app.label->text() : app.draw_button->text();

    QTextLayout layout(text, shown->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QStringList allowed { u"Arial"_s, u"Liberation Sans"_s, u"Microsoft JhengHei"_s,
        u"Noto Sans CJK TC"_s };
    qsizetype glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        QVERIFY2(allowed.contains(family), qPrintable(u"drawn with %1"_s.arg(family)));
        for (quint32 index : run.glyphIndexes())
            QVERIFY2(index != 0, qPrintable(u"a missing glyph in %1"_s.arg(family)));
        glyphs += run.glyphIndexes().size();
    }
    QCOMPARE(glyphs, text.size());
}

void TestWindowsDesktop::entryDrawsEveryAcceptedDigit_data()
{
    addEveryDigitSetRangeRow();
}

// Zero to nine of every digit set that the range check accepts, with the ASCII hyphen between,
// drawn in the entry's font with a glyph from an installed face for every character. Under wine
// the faces are Debian's, which wine finds through fontconfig, standing in for Windows' own:
// the faces named for the scripts are missing there, and Qt's fallback tries every face that
// covers the script.
void TestWindowsDesktop::entryDrawsEveryAcceptedDigit()
{
    QFETCH(QString, range);
    QVERIFY(parse_range(range));
    const QString missing = glyphsMissingInEntry(range);
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
}

QTEST_MAIN(TestWindowsDesktop)
#include "tst_windows_desktop.moc"
