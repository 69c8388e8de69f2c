#include "lottery_app.h"
#include "text_contrast.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum class Phase { FlashedNumber, Message, Winner, PlainYellowWinner };

struct Layout {
    const char *name;
    QSize windowSize; // empty: full screen
    qreal pixelRatio;
};

QString colourName(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// The step of the colour cycle at which the winner shows in `name`.
int rainbowStep(std::string_view name)
{
    const auto &colours = LotteryApp::rainbow_colors;
    return int(std::find(colours.begin(), colours.end(), name) - colours.begin());
}

// A draw window on `screen` whose draw stands still at the step it is put on: its number steps
// never come, and the colour that a test gives the winner stays while the test looks.
struct StillWindow {
    QRandomGenerator generator { 42 };
    QWidget master;
    LotteryApp app { &master, randomWordsFrom(&generator),
        [](std::chrono::milliseconds, Qt::TimerType, QObject *, std::function<void()>) {} };

    explicit StillWindow(QScreen *screen)
    {
        master.setScreen(screen);
        master.move(screen->geometry().topLeft());
        master.show();
        if (!QTest::qWaitForWindowExposed(&master))
            qFatal("the window was not exposed");
    }

    // The winner's colour after `steps` steps of its cycle, set at once. The cycle's own timer
    // may have taken a step while the test waited.
    void colourWinner(int steps)
    {
        const int next = (steps + 1) % int(LotteryApp::rainbow_colors.size());
        while (app.color_index != next)
            app.cycle_rainbow_colors();
    }
};

QScreen *screenAt(qreal pixelRatio)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->devicePixelRatio() == pixelRatio)
            return screen;
    }
    return nullptr;
}

// The label's text as QLabel itself draws it, in `color` and without an edge, on `background`.
QImage plainText(const QLabel *label, QColor color, QColor background)
{
    const qreal ratio = label->devicePixelRatioF();
    QImage picture(label->size() * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setFont(label->font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->style()->drawItemText(&painter, label->contentsRect(),
        QStyle::visualAlignment(label->layoutDirection(), label->alignment()), palette, true,
        label->text(), QPalette::WindowText);
    return picture;
}

// The smallest rectangle round the pixels of exactly `color`, in the picture's own pixels.
QRect boxOf(const QImage &picture, QColor color)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    QRect box;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] == color.rgb())
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Whether the outermost pixels of the picture all show the background: nothing drawn is cut.
bool borderIsPlain(const QImage &picture, QColor background)
{
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb plain = background.rgb();
    for (int x = 0; x < pixels.width(); ++x) {
        if (pixels.pixel(x, 0) != plain || pixels.pixel(x, pixels.height() - 1) != plain)
            return false;
    }
    for (int y = 0; y < pixels.height(); ++y) {
        if (pixels.pixel(0, y) != plain || pixels.pixel(pixels.width() - 1, y) != plain)
            return false;
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Phase)

// The result's text stands out from the window's background in every colour of a draw, at every
// size the block takes, as its pixels show: however light the colour, its edge is dark.
class TestTextContrast : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultStandsOutInEveryPhase_data();
    void resultStandsOutInEveryPhase();
};

void TestTextContrast::resultStandsOutInEveryPhase_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<qreal>("pixelRatio");
    QTest::addColumn<Phase>("phase");
    // How many steps of the colour cycle the winner has gone through.
    QTest::addColumn<int>("colourSteps");
    QTest::addColumn<QString>("colour");

    const Layout layouts[] { { "540x360", QSize(540, 360), 1 }, { "1080x720", QSize(1080, 720), 1 },
        { "full screen 1920x1080", QSize(), 1 }, { "1080x720 at 150%", QSize(1080, 720), 1.5 },
        { "1080x720 at 200%", QSize(1080, 720), 2 },
        { "full screen 1920x1080 at 200%", QSize(), 2 } };
    for (const Layout &layout : layouts) {
        const auto row = [&layout](const QString &what) -> QTestData & {
            return QTest::newRow(qPrintable(QLatin1StringView(layout.name) + u", "_s + what))
                << layout.windowSize << layout.pixelRatio;
        };
        const QString number = colourName(DrawSequence::number_color);
        const QString initial = colourName(DrawSequence::initial_color);
        row(number + u" number"_s) << Phase::FlashedNumber << 0 << number;
        row(initial + u" message"_s) << Phase::Message << 0 << initial;
        for (int step = 0; step < int(LotteryApp::rainbow_colors.size()); ++step) {
            const QString colour = colourName(LotteryApp::rainbow_colors[step]);
            row(u"winner in "_s + colour) << Phase::Winner << step << colour;
        }
        // The measure itself: yellow text as QLabel draws it, without the edge, fails it.
        row(u"plain yellow winner fails"_s)
            << Phase::PlainYellowWinner << rainbowStep("yellow") << u"yellow"_s;
    }
}

void TestTextContrast::resultStandsOutInEveryPhase()
{
    QFETCH(QSize, windowSize);
    QFETCH(qreal, pixelRatio);
    QFETCH(Phase, phase);
    QFETCH(int, colourSteps);
    QFETCH(QString, colour);

    QScreen *screen = screenAt(pixelRatio);
    QVERIFY2(screen, "no screen of that pixel ratio (tests/offscreen-dense-screens.json)");
    StillWindow w(screen);
    if (windowSize.isEmpty()) {
        w.master.showFullScreen();
        QTRY_COMPARE(w.master.geometry(), screen->geometry());
    } else {
        w.master.resize(windowSize);
        QTRY_COMPARE(w.master.size(), windowSize);
    }
    QCOMPARE(w.master.devicePixelRatioF(), pixelRatio);

    // The text first, laid out; then the colour, and the picture taken before the event loop
    // runs again.
    QLabel *result = w.app.result_label;
    switch (phase) {
    case Phase::FlashedNumber:
        w.app.animate_draw(1, 1'000'000, 0);
        break;
    case Phase::Message:
        w.app.range_entry->setText(u"1-"_s);
        w.app.start_draw();
        break;
    case Phase::Winner:
    case Phase::PlainYellowWinner:
        w.app.show_winner(1, 1'000'000);
        break;
    }
    QTRY_COMPARE(w.app.frame->size(), w.app.frame->sizeHint());
    QTRY_COMPARE(result->size(), result->sizeHint());
    if (phase == Phase::Winner || phase == Phase::PlainYellowWinner)
        w.colourWinner(colourSteps);
    QCOMPARE(result->palette().color(QPalette::WindowText), QColor(colour));

    const QColor background = w.master.palette().color(QPalette::Window);
    const QImage picture =
        w.master.grab(QRect(result->mapTo(&w.master, QPoint(0, 0)), result->size())).toImage();
    QCOMPARE(picture.size(), result->size() * pixelRatio);
    const QImage plain = plainText(result, QColor(colour), background);
    const TextContrast outlined = measureTextContrast(picture, background);
    const TextContrast withoutEdge = measureTextContrast(plain, background);
    qInfo("%s; without the edge: %s", qPrintable(outlined.description()),
        qPrintable(withoutEdge.description()));

    if (phase == Phase::PlainYellowWinner) {
        QVERIFY2(withoutEdge.textPixels > 1000, qPrintable(withoutEdge.description()));
        QVERIFY2(!withoutEdge.meetsTheRule(), qPrintable(withoutEdge.description()));
        return;
    }
    QVERIFY2(outlined.meetsTheRule(), qPrintable(outlined.description()));
    QVERIFY2(borderIsPlain(picture, background), "the text or its edge is cut");
    // The fill lies where QLabel draws the text, to within the smoothing of a glyph's edge.
    const QRect fill = boxOf(picture, QColor(colour));
    const QRect label = boxOf(plain, QColor(colour));
    QVERIFY(!label.isEmpty());
    const int slack = qCeil(pixelRatio);
    QVERIFY2(qAbs(fill.left() - label.left()) <= slack && qAbs(fill.top() - label.top()) <= slack
            && qAbs(fill.right() - label.right()) <= slack
            && qAbs(fill.bottom() - label.bottom()) <= slack,
        qPrintable(u"the fill spans %1,%2 to %3,%4; QLabel's text %5,%6 to %7,%8"_s.arg(fill.left())
                       .arg(fill.top())
                       .arg(fill.right())
                       .arg(fill.bottom())
                       .arg(label.left())
                       .arg(label.top())
                       .arg(label.right())
                       .arg(label.bottom())));
    if (qEnvironmentVariableIsSet("TEXT_CONTRAST_PICTURES"))
        picture.save(qEnvironmentVariable("TEXT_CONTRAST_PICTURES") + u'/'
            + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_') + u".png"_s);
}

QTEST_MAIN(TestTextContrast)
#include "tst_text_contrast.moc"
