/*
 * Looks a code point up by binary search in the sorted, disjoint tables of the header; a digit's
 * value is its run's first value plus its offset in the run.
 */
#include "unicode_properties.h"

#include <algorithm>

namespace {

// The range of `ranges` that holds `c`, or nothing.
template<typename Range>
const Range *rangeHolding(std::span<const Range> ranges, char32_t c)
{
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), c,
        [](char32_t value, const Range &range) { return value < range.first; });
    // The last range that starts at or before `c` is the only one that can hold it.
    if (after == ranges.begin() || std::prev(after)->last < c)
        return nullptr;
    return &*std::prev(after);
}

} // namespace

int decimal_digit_value(char32_t c)
{
    const DigitRun *run = rangeHolding(decimal_digit_runs(), c);
    return run ? run->firstValue + int(c - run->first) : -1;
}

bool is_white_space(char32_t c)
{
    return rangeHolding(white_space_ranges(), c) != nullptr;
}
