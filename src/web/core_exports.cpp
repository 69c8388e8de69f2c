// The core as the page's JavaScript calls it: every function here is a WebAssembly export, bounds
// cross as i64 (BigInt on the JavaScript side), texts come in as UTF-16 code units written into
// `text_buffer` and go out as UTF-8 that the step view points at.

#include "draw_sequence.h"
#include "range_check.h"
#include "uniform_draw.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

// The library reports a failed allocation (operator new) and, from libc++ 15 on, a broken
// precondition (its verbose abort) on stderr before it aborts: that would make the module import
// WASI's files, which the page does not give, and leave the page without its core. These end
// such a call with a trap instead.
#if __has_include(<__verbose_abort>)
#include <__verbose_abort>

void std::__libcpp_verbose_abort(const char *, ...)
{
    __builtin_trap();
}
#endif

void *operator new(std::size_t size)
{
    if (void *memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    __builtin_trap();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

// Exported under `name`; the C++ names carry a prefix so as not to overload the core's own.
#define LOTTERY_EXPORT(name) extern "C" __attribute__((export_name(#name)))

// Fills `count` words at `words` from the browser's cryptographic random source.
extern "C" __attribute__((import_module("env"), import_name("random_words"))) void random_words(
    std::uint32_t *words, std::size_t count);

namespace {

// What the page reads of a DrawStep, as consecutive 32-bit words. A zero text or colour address
// means the step leaves that unchanged.
struct StepView {
    std::uint32_t text;
    std::uint32_t text_length;
    std::uint32_t color;
    std::uint32_t color_length;
    std::uint32_t spoken;
    std::uint32_t next;
    std::uint32_t delay_ms;
    std::uint32_t count;
    // From start_draw only: whether the press started a draw, whose bounds bound_start and
    // bound_end then give.
    std::uint32_t started;
};

// Statics live as long as the page; without destructors nothing registers with atexit, and
// their constant initialisation leaves nothing to run before the first call.
[[clang::no_destroy]] DrawSequence sequence;
[[clang::no_destroy]] DrawStep last_step;
[[clang::no_destroy]] std::u16string input;
StepView view;
RangeBounds bounds {};

// Made per call, as a global std::function would need a constructor run before the first call.
RandomWords cryptoWords()
{
    return [](std::span<std::uint32_t> words) { random_words(words.data(), words.size()); };
}

std::uint32_t address(const void *data)
{
    return std::uint32_t(reinterpret_cast<std::uintptr_t>(data));
}

// The step stays in last_step until the next call, so the view's addresses stay valid while the
// page reads them.
const StepView *show(DrawStep step, bool started = false)
{
    last_step = std::move(step);
    view = {};
    if (last_step.text) {
        view.text = address(last_step.text->data());
        view.text_length = std::uint32_t(last_step.text->size());
    }
    if (last_step.color) {
        view.color = address(last_step.color->data());
        view.color_length = std::uint32_t(last_step.color->size());
    }
    view.spoken = last_step.spoken;
    view.next = std::uint32_t(last_step.next);
    view.delay_ms = std::uint32_t(last_step.delay.count());
    view.count = std::uint32_t(last_step.count);
    view.started = started;
    return &view;
}

} // namespace

// Room for `length` UTF-16 code units, which the page fills before calling start_draw or
// parse_range with the same length.
LOTTERY_EXPORT(text_buffer) char16_t *page_text_buffer(std::uint32_t length)
{
    input.resize(length);
    return input.data();
}

LOTTERY_EXPORT(start_draw) const StepView *page_start_draw(std::uint32_t length)
{
    DrawStart started = sequence.start_draw(std::u16string_view(input.data(), length));
    if (started.bounds)
        bounds = *started.bounds;
    return show(std::move(started.step), started.bounds.has_value());
}

LOTTERY_EXPORT(animate_draw)
const StepView *page_animate_draw(std::uint64_t start, std::uint64_t end, std::int32_t count)
{
    return show(sequence.animate_draw({ start, end }, count, cryptoWords()));
}

LOTTERY_EXPORT(cycle_rainbow_colors) const StepView *page_cycle_rainbow_colors()
{
    return show(sequence.cycle_rainbow_colors());
}

LOTTERY_EXPORT(invalid_range_step) const StepView *page_invalid_range_step()
{
    return show(DrawSequence::invalid_range_step());
}

// 1 when the text is a range, whose bounds bound_start and bound_end then give; 0 otherwise.
LOTTERY_EXPORT(parse_range) std::int32_t page_parse_range(std::uint32_t length)
{
    const auto parsed = parse_range(std::u16string_view(input.data(), length));
    if (parsed)
        bounds = *parsed;
    return parsed.has_value();
}

LOTTERY_EXPORT(bound_start) std::uint64_t page_bound_start()
{
    return bounds.start;
}

LOTTERY_EXPORT(bound_end) std::uint64_t page_bound_end()
{
    return bounds.end;
}

LOTTERY_EXPORT(draw_uniform) std::uint64_t page_draw_uniform(std::uint64_t start, std::uint64_t end)
{
    return draw_uniform(start, end, cryptoWords());
}
