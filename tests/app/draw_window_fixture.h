#pragma once

// A draw window for tests, which records the steps its animation arms, and a recorder of what
// its result label shows.

#include "lottery_app.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <chrono>
#include <optional>

using namespace Qt::StringLiterals;

inline const QString invalidRangeMessage = u"請輸入有效的數字範圍 (例如 1-100)"_s;
inline const QString busyText = u"抽籤中..."_s;
// A draw takes two seconds; the deadline only ends a test whose draw never finishes.
constexpr int drawTimeoutMs = 20000;

// What the user saw in the result label: every paint that shows a new text or colour. When it
// was painted says little: a paint waits for the event loop, and on a busy machine one paint may
// show the last of several texts set since the one before; the steps a window notes
// (Window::armedSteps) are the texts the program set.
struct Shown {
    QString text;
    QColor color;
};

// A colour the program gave the result label, and when it did so. Unlike a paint, which comes
// whenever the event loop gets to it, this is the moment the program acted.
struct ColorSet {
    qint64 ms;
    QColor color;
};

class ResultRecorder : public QObject {
public:
    explicit ResultRecorder(QLabel *label)
        : m_label(label)
    {
        m_clock.start();
        label->installEventFilter(this);
    }

    QList<Shown> shown;
    QList<ColorSet> colorsSet;

    QList<Shown> numbers() const
    {
        static const QRegularExpression decimal(u"^(0|[1-9][0-9]*)$"_s);
        QList<Shown> result;
        for (const Shown &s : shown) {
            if (decimal.match(s.text).hasMatch())
                result.append(s);
        }
        return result;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_label && event->type() == QEvent::Paint) {
            const QColor color = m_label->palette().color(QPalette::WindowText);
            if (shown.isEmpty() || shown.last().text != m_label->text()
                || shown.last().color != color)
                shown.append({ m_label->text(), color });
        }
        if (watched == m_label && event->type() == QEvent::PaletteChange)
            colorsSet.append({ m_clock.elapsed(), m_label->palette().color(QPalette::WindowText) });
        return false;
    }

private:
    QLabel *m_label;
    QElapsedTimer m_clock;
};

// The winner's number, or nothing when `text` is not a winner's announcement.
inline std::optional<std::uint64_t> winnerIn(const QString &text)
{
    static const QRegularExpression announcement(u"^恭喜!被抽中的是: (0|[1-9][0-9]*)號$"_s);
    const auto match = announcement.match(text);
    bool ok = false;
    const std::uint64_t winner = match.captured(1).toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return winner;
}

// A flashed number; only plain decimal reads, anything else fails the test.
inline std::uint64_t numberIn(const QString &text)
{
    bool ok = false;
    const std::uint64_t number = text.toULongLong(&ok);
    if (!ok)
        qFatal("not a number: %s", qPrintable(text));
    return number;
}

// A step timer the program armed: with which delay and type, what the result label showed at that
// moment, and when it was armed and when its step ran (-1 while pending), in nanoseconds.
struct ArmedStep {
    std::chrono::milliseconds delay;
    Qt::TimerType type;
    QString shownWhenArmed;
    qint64 armedNs;
    qint64 ranNs = -1;
};

// Each test builds its own window on the stack, shown on the offscreen platform, with a seeded
// random source so a failure can be replayed. Its steps run on the event loop's own timers; the
// window notes each one the program arms.
struct Window {
    QRandomGenerator generator { 42 };
    QElapsedTimer clock;
    QList<ArmedStep> armedSteps;
    QWidget master;
    LotteryApp app { &master, randomWordsFrom(&generator), recordingStepTimer() };

    StepTimer recordingStepTimer()
    {
        clock.start();
        return [this, eventLoop = eventLoopTimer()](std::chrono::milliseconds delay,
                   Qt::TimerType type, QObject *context, std::function<void()> step) {
            const qsizetype index = armedSteps.size();
            armedSteps.append({ delay, type, app.result_label->text(), clock.nsecsElapsed() });
            eventLoop(delay, type, context, [this, index, step = std::move(step)] {
                armedSteps[index].ranNs = clock.nsecsElapsed();
                step();
            });
        };
    }

    Window()
    {
        master.show();
        if (!QTest::qWaitForWindowExposed(&master))
            qFatal("the window was not exposed");
    }

    void draw(const QString &rangeText)
    {
        app.range_entry->setText(rangeText);
        QTest::mouseClick(app.draw_button, Qt::LeftButton);
    }

    // Whether the running draw has set `count` numbers: each number arms the next step as it is
    // set, whenever a busy machine gets round to painting it.
    [[nodiscard]] bool waitForNumbers(qsizetype count)
    {
        return QTest::qWaitFor([this, count] { return armedSteps.size() >= count; }, drawTimeoutMs);
    }

    // Runs the event loop until the running draw has announced its winner.
    [[nodiscard]] bool waitForWinner()
    {
        return QTest::qWaitFor([this] { return !app.is_drawing; }, drawTimeoutMs);
    }

    QList<QWidget *> block() const
    {
        return { app.label, app.range_entry, app.draw_button, app.result_label };
    }
};

// Indices into `shown` of the winner announcements.
inline QList<qsizetype> winnerPositions(const QList<Shown> &shown)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (winnerIn(shown[i].text) && (i == 0 || shown[i - 1].text != shown[i].text))
            positions.append(i);
    }
    return positions;
}
