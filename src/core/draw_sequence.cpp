/*
 * Turns each operation of a draw into a step for the caller to show and arm. A press checks the
 * range and sets the busy flag, number steps carry the count forward, and the winner's step clears
 * the flag and enters the colour cycle, which then continues by itself.
 */
#include "draw_sequence.h"

#include "texts.h"

#include <cassert>
#include <charconv>

namespace {

DrawStep spoken(std::string_view text)
{
    DrawStep step;
    step.text = std::string(text);
    step.spoken = true;
    return step;
}

} // namespace

std::string decimal_text(std::uint64_t value)
{
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits, so the conversion
    // cannot run out of room.
    char digits[20];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return std::string(digits, end);
}

DrawStart DrawSequence::start_draw(std::u16string_view range_text)
{
    const auto bounds = parse_range(range_text);
    if (!bounds)
        return { invalid_range_step(), std::nullopt };
    // An empty result changes no label and arms nothing, so the running draw goes on undisturbed.
    if (is_drawing)
        return {};
    is_drawing = true;
    return { spoken(busy_text), bounds };
}

DrawStep DrawSequence::animate_draw(RangeBounds bounds, int count, const RandomWords &random)
{
    assert(is_drawing && count >= 0 && count <= animation_steps);
    // Counts 0 to 19 each show a number and count 20 shows the winner.
    if (count >= animation_steps)
        return show_winner(bounds, random);
    const std::uint64_t current_number = draw_uniform(bounds.start, bounds.end, random);
    DrawStep step;
    step.text = decimal_text(current_number);
    step.color = number_color;
    step.next = DrawStep::Next::number;
    step.delay = animation_step;
    step.count = count + 1;
    return step;
}

DrawStep DrawSequence::show_winner(RangeBounds bounds, const RandomWords &random)
{
    const std::uint64_t winner = draw_uniform(bounds.start, bounds.end, random);
    is_drawing = false;
    // The colour step supplies the winner's first colour and arms the next; only the text and
    // speech are added.
    DrawStep step = cycle_rainbow_colors();
    step.text = std::string(winner_prefix) + decimal_text(winner) + std::string(winner_suffix);
    step.spoken = true;
    return step;
}

DrawStep DrawSequence::cycle_rainbow_colors()
{
    const std::string_view current_color = rainbow_colors[color_index];
    // Wraps after the last colour: index 6 becomes 0.
    color_index = (color_index + 1) % int(rainbow_colors.size());
    DrawStep step;
    step.color = current_color;
    step.next = DrawStep::Next::color;
    step.delay = color_step;
    return step;
}

DrawStep DrawSequence::invalid_range_step()
{
    return spoken(invalid_range_message);
}
