// Prints how long one keystroke takes in the range entry as its text grows, painting included,
// and how long the program's own entry takes to refuse a 10 MB paste. Runs on Qt's offscreen
// platform unless another is chosen.
#include "lottery_app.h"
#include "mean_time.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Prints the mean time of `work`.
void measure(const char *name, qsizetype length, const std::function<void()> &work)
{
    const MeanTime mean = meanTime(work);
    std::printf("%-42s %9lld chars %10.3f ms per call (%lld runs)\n", name,
        static_cast<long long>(length), mean.milliseconds, static_cast<long long>(mean.runs));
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
    QLineEdit *entry = app.range_entry;

    // Without the length limit, to show how the cost grows with the text.
    entry->setMaxLength(std::numeric_limits<int>::max());
    for (const qsizetype length : { 20, 1'000, 10'000, 100'000, 1'000'000 }) {
        entry->setText(QString(length - 4, u'0') + u"1-99"_s);
        entry->setCursorPosition(int(length / 2));
        measure("type a digit and delete it, repainting", length, [entry] {
            QTest::keyClick(entry, Qt::Key_7);
            entry->repaint();
            QTest::keyClick(entry, Qt::Key_Backspace);
            entry->repaint();
        });
    }

    // The program's entry, full, with its limit back in place.
    entry->setMaxLength(1000);
    entry->setText(QString(995, u'0') + u"1-100"_s);
    QGuiApplication::clipboard()->setText(QString(10'000'000, u'7'));
    measure("refuse a 10 MB paste into the full entry", entry->text().size(), [entry] {
        QTest::keyClick(entry, Qt::Key_V, Qt::ControlModifier);
        entry->repaint();
    });
    return app.result_label->text().isEmpty() ? 1 : 0;
}
