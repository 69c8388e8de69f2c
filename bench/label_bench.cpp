// Prints what a colour step of the winner costs to paint, with the dark edge round its glyphs and,
// for comparison, as a plain QLabel draws the same text; and what a new text costs the first
// time, when its glyphs' outlines are made. At the design size and at the block's size on a full
// HD screen. Runs on Qt's offscreen platform unless another is chosen.
#include "lottery_app.h"
#include "mean_time.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Prints the mean time of `work`.
void measure(const char *name, QSize window, const std::function<void()> &work)
{
    const MeanTime mean = meanTime(work);
    std::printf("%-40s %4dx%-4d %8.3f ms per paint (%lld runs)\n", name, window.width(),
        window.height(), mean.milliseconds, static_cast<long long>(mean.runs));
}

void setColor(QLabel *label, const char *name)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromString(QLatin1StringView(name)));
    label->setPalette(palette);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QWidget window;
    LotteryApp app(&window);
    window.show();
    QLabel *result = app.result_label;
    const QString widest = u"恭喜!被抽中的是: 18446744073709551615號"_s;

    // The same text as QLabel itself draws it, in the same font, at the same place.
    QWidget plainWindow;
    auto plain = new QLabel(&plainWindow);
    plainWindow.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&plainWindow))
        qFatal("the windows were not exposed");

    for (const QSize size : { QSize(1080, 720), QSize(1920, 1080) }) {
        window.resize(size);
        QApplication::processEvents();
        result->setText(widest);
        QApplication::processEvents();
        plainWindow.resize(size);
        plain->setFont(result->font());
        plain->setText(widest);
        plain->setGeometry(result->contentsRect().translated(result->pos()));

        const char *colors[] = { "orange", "yellow" };
        int step = 0;
        measure("colour step, with the edge", size, [&] {
            setColor(result, colors[++step % 2]);
            result->repaint();
        });
        measure("colour step, plain QLabel", size, [&] {
            setColor(plain, colors[++step % 2]);
            plain->repaint();
        });
        std::uint64_t winner = 0;
        measure("new text, with the edge", size, [&] {
            result->setText(u"恭喜!被抽中的是: %1號"_s.arg(++winner));
            result->repaint();
        });
        measure("new text, plain QLabel", size, [&] {
            plain->setText(u"恭喜!被抽中的是: %1號"_s.arg(++winner));
            plain->repaint();
        });
    }
    return 0;
}
