/*
 * Fills spans of 32-bit words directly from a Qt generator, which is held by plain pointer and not
 * owned.
 */
#include "random_source.h"

#include <QRandomGenerator>

RandomWords randomWordsFrom(QRandomGenerator *generator)
{
    return [generator](std::span<std::uint32_t> words) {
        generator->fillRange(words.data(), qsizetype(words.size()));
    };
}

RandomWords systemRandomWords()
{
    return randomWordsFrom(QRandomGenerator::system());
}
