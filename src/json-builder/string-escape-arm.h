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

} // namespace

#endif
