/*
 * Draws a whole number from an inclusive range by rejection sampling on big integers, so the span
 * may be wider than a machine word.
 */
#include "uniform_draw.h"

#include <QRandomGenerator>
#include <vector>

RandomWords randomWordsFrom(QRandomGenerator *generator)
{
    return [generator](std::span<quint32> words) {
        generator->fillRange(words.data(), qsizetype(words.size()));
    };
}

RandomWords systemRandomWords()
{
    return randomWordsFrom(QRandomGenerator::system());
}

mpz_class draw_uniform(const mpz_class &start, const mpz_class &end, const RandomWords &random)
{
    Q_ASSERT(start <= end);
    const mpz_class largestOffset = end - start;
    if (largestOffset == 0)
        return start;

    const size_t bits = mpz_sizeinbase(largestOffset.get_mpz_t(), 2);
    std::vector<quint32> words((bits + 31) / 32);
    mpz_class offset;
    // For 1 to 6 the largest offset is 5, so 3 bits are kept and 6 or 7 is drawn again.
    do {
        random(words);
        mpz_import(offset.get_mpz_t(), words.size(), -1, sizeof(quint32), 0, 0, words.data());
        mpz_fdiv_r_2exp(offset.get_mpz_t(), offset.get_mpz_t(), bits);
    } while (offset > largestOffset);
    return start + offset;
}
