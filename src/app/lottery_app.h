#pragma once

#include "draw_sequence.h"
#include "random_source.h"
#include "step_timer.h"

#include <cstdint>
#include <string_view>

class Announcer;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QTimer;
class QVBoxLayout;
class QWidget;

// The draw window: a prompt, the range entry, the draw button and the result label, stacked and
// centred on the top-level window it is built on, together with the draw that the button starts.
// Every widget belongs to `master`; every timer step has `master` as its context, so no step runs
// once the window is gone. The rules of the draw are DrawSequence's; this shows its steps and arms
// its timers.
class LotteryApp {
    DrawSequence m_draw;

public:
    // Builds the widgets on `master`. Every number shown is drawn from `random`, and every step
    // of the animation is armed on `stepTimer`.
    explicit LotteryApp(QWidget *master, RandomWords random = systemRandomWords(),
        StepTimer stepTimer = eventLoopTimer());
    LotteryApp(const LotteryApp &) = delete;
    LotteryApp &operator=(const LotteryApp &) = delete;

    // The draw button's click handler: checks the typed range and, unless a draw is running,
    // starts one.
    void start_draw();
    // One step of the animation; `count` numbers have been shown so far.
    void animate_draw(std::uint64_t start, std::uint64_t end, int count);
    // Draws the winner afresh, announces it and starts the colour cycle.
    void show_winner(std::uint64_t start, std::uint64_t end);
    // One step of the colour cycle: colours the result label with the next rainbow colour and
    // arms the next step, 500 ms on.
    void cycle_rainbow_colors();

    static constexpr const auto &rainbow_colors = DrawSequence::rainbow_colors;

    QWidget *master;
    QWidget *frame;
    QLabel *label;
    QLineEdit *range_entry;
    QPushButton *draw_button;
    QLabel *result_label;
    const bool &is_drawing = m_draw.is_drawing;
    const int &color_index = m_draw.color_index;

private:
    // Shows what a step of the draw shows, has screen readers speak what it says to, and arms its
    // next step; a number step carries the draw's `bounds` on.
    void perform(const DrawStep &step, RangeBounds bounds = {});
    void setResultColor(std::string_view colorName);
    // Sizes the block's fonts, spaces, entry and reserved result line for `scale` (1 for the
    // designed window of 1080x720), and lays the block out.
    void scaleBlock(qreal scale);

    RandomWords m_random;
    StepTimer m_stepTimer;
    // The one pending step of the colour cycle; a new draw stops it and its winner restarts it.
    QTimer *m_colorStep;
    QVBoxLayout *m_frameLayout;
    Announcer *m_announcer;
};
