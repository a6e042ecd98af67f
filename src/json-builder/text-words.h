/* Text bytes as machine words: strings are scanned, and runs of indentation
 * stored, a word at a time. */
#ifndef VANDREL_TEXT_WORDS_H
#define VANDREL_TEXT_WORDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// 8 bytes on 64-bit machines, 4 on 32-bit ones.
using Word = uintptr_t;
const size_t word_bytes = sizeof(Word);
constexpr Word byte_ones = ~Word(0) / 0xff;
constexpr Word byte_high_bits = byte_ones * 0x80;
constexpr Word byte_low_bits = byte_ones * 0x7f;

const size_t half_bytes = sizeof(uint32_t);
constexpr bool has_half_words = word_bytes > half_bytes;

inline Word load_word(const unsigned char *from)
{
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

} // namespace

#endif
