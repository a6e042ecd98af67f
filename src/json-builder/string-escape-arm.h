/* String escaping on 32-bit ARM with the SIMD32 extension: the portable
 * path, with the cheap test of a word made of two saturating bytewise
 * subtractions. */
#ifndef VANDREL_STRING_ESCAPE_ARM_H
#define VANDREL_STRING_ESCAPE_ARM_H

#include "text-words.h"

#include <arm_acle.h>

namespace {

// Nonzero when the word may hold an escaped byte: one below 0x20, a quote
// or a backslash. Flipping bit 1 keeps the bytes below 0x20 there and moves
// the quote to 0x20, so one comparison finds both. The subtractions
// saturate bytewise, so no lane borrows from the next and no high bits need
// masking: a lane is nonzero just where one of those bytes stands, at two
// instructions a test.
inline Word may_need_escapes(Word word)
{
    const Word below_space_or_quote = __uqsub8(byte_ones * 0x21, word ^ (byte_ones * 0x02));
    const Word backslash = __uqsub8(byte_ones, word ^ (byte_ones * '\\'));
    return below_space_or_quote | backslash;
}

// A lane of 1 where the byte is zero, else 0.
inline Word lanes_of_zero(Word word)
{
    return __uqsub8(byte_ones, word);
}

// The bytes the escapes add to the word, as the portable count gives them,
// from lanes of 0 or 1 summed by one sum of differences: the short escapes
// are 0x08 to 0x0d but 0x0b, the quote and the backslash; with valid JSON
// each other byte below 0x20 adds 5. Told that valid JSON is the rarer
// bit, the compiler leaves that part out of the other's word loop rather
// than work it out for every word and drop it.
inline size_t escape_bytes_in_word(Word word, bool valid_json)
{
    const Word from_08_to_0d = lanes_of_zero(__uqsub8(word ^ (byte_ones * 0x08), byte_ones * 0x05));
    const Word short_controls = from_08_to_0d - lanes_of_zero(word ^ (byte_ones * 0x0b));
    const Word quotes = lanes_of_zero(word ^ (byte_ones * '"'));
    const Word backslashes = lanes_of_zero(word ^ (byte_ones * '\\'));
    const size_t added = __usad8(short_controls + quotes + backslashes, 0);
    if (__builtin_expect(!valid_json, 1))
        return added;
    const Word controls = lanes_of_zero(__uqsub8(word, byte_ones * 0x1f));
    return added + 5 * __usad8(controls - short_controls, 0);
}

} // namespace

#endif
