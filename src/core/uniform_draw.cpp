/*
 * Draws by rejection: random words are masked to the bit width of the largest offset until the
 * value fits.
 */
#include "uniform_draw.h"

#include <array>
#include <bit>
#include <cassert>

std::uint64_t draw_uniform(std::uint64_t start, std::uint64_t end, const RandomWords &random)
{
    assert(start <= end);
    // The span end - start + 1 can be 2^64, which does not fit; its largest offset always does.
    const std::uint64_t largestOffset = end - start;
    if (largestOffset == 0)
        return start;

    const int bits = std::bit_width(largestOffset);
    // Shifting a 64-bit value by 64 is undefined, so the full width has its own mask.
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    std::array<std::uint32_t, 2> words {};
    const std::span<std::uint32_t> needed(words.data(), bits > 32 ? 2 : 1);
    std::uint64_t offset;
    // From 1 to 100 the largest offset is 99 and the mask 127, so 100 to 127 are drawn again.
    do {
        random(needed);
        offset = (std::uint64_t(words[1]) << 32 | words[0]) & mask;
    } while (offset > largestOffset);
    return start + offset;
}
