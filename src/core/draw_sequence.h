#pragma once

#include "range_check.h"
#include "uniform_draw.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// What a face does after one operation of a draw: the result label's new text and colour, and
// the one step to arm next. A face shows the step first, then arms it.
struct DrawStep {
    enum class Next {
        nothing,
        // animate_draw(bounds, count) after `delay`.
        number,
        // cycle_rainbow_colors() after `delay`, replacing any colour step still pending.
        color,
    };

    // The label's new text in UTF-8, when it changes.
    std::optional<std::string> text;
    // Whether screen readers speak the new text at once; the flashed numbers are only shown.
    bool spoken = false;
    // The label's new text colour, a CSS colour keyword, when it changes.
    std::optional<std::string_view> color;
    Next next = Next::nothing;
    std::chrono::milliseconds delay {};
    int count = 0;
};

// What a press of the draw button did.
struct DrawStart {
    DrawStep step;
    // Set when the press started a draw. The face then cancels any pending colour step, paints
    // the busy text, and calls animate_draw(*bounds, 0) itself.
    std::optional<RangeBounds> bounds;
};

// The rules of a draw, apart from any toolkit: the range check and the busy guard of a press,
// twenty numbers 100 ms apart, a freshly drawn winner, and the winner's seven colours every
// 500 ms. It holds the only state of a draw; bounds and counts pass through the faces' timers.
// It keeps no clock and no random source: the faces arm its steps and hand it their random words.
class DrawSequence {
public:
    static constexpr int animation_steps = 20;
    static constexpr std::chrono::milliseconds animation_step { 100 };
    static constexpr std::chrono::milliseconds color_step { 500 };
    static constexpr std::string_view initial_color = "blue";
    static constexpr std::string_view number_color = "red";
    static constexpr std::array<std::string_view, 7> rainbow_colors { "red", "orange", "yellow",
        "green", "blue", "indigo", "violet" };

    // A press of the draw button with the entry's text (UTF-16). Text that is not a range gives
    // the message, even during a draw; a valid range starts a draw unless one is running.
    [[nodiscard]] DrawStart start_draw(std::u16string_view range_text);
    // One step of the animation, `count` numbers having been shown (0 to animation_steps); the
    // last one shows the winner.
    [[nodiscard]] DrawStep animate_draw(RangeBounds bounds, int count, const RandomWords &random);
    // Draws the winner afresh, announces it, ends the draw and starts the colour cycle.
    [[nodiscard]] DrawStep show_winner(RangeBounds bounds, const RandomWords &random);
    // One step of the colour cycle: the colour at color_index, then the next step in 500 ms.
    [[nodiscard]] DrawStep cycle_rainbow_colors();
    // The message for text that is not a range, or an edit that would make the entry too long.
    [[nodiscard]] static DrawStep invalid_range_step();

    // Read-only for the faces: whether a draw runs, and the next colour of the cycle (0 to 6,
    // never reset, so each winner goes on where the last one's colours stopped).
    bool is_drawing = false;
    int color_index = 0;
};

// `value` in plain decimal: ASCII digits, no sign, no leading zeros, no grouping.
[[nodiscard]] std::string decimal_text(std::uint64_t value);
