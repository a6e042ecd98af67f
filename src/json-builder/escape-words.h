/* Strings as plain machine words, in either byte order: the exact masks
 * of escaped bytes, strings shorter than a word read without going past
 * their end, and the word loops that count and write escapes. Every path
 * uses them for what is shorter than its blocks. The cheap test of a word
 * is plain arithmetic, or on 32-bit ARM its own (string-escape-arm.h). */
#ifndef VANDREL_ESCAPE_WORDS_H
#define VANDREL_ESCAPE_WORDS_H

#include "escape-text.h"
#include "json-builder.h"
#include "text-machine.h"
#include "text-words.h"

#ifdef VANDREL_TEXT_SIMD32
#include "string-escape-arm.h"
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The high bit of each byte of the word that is escaped, and no other bit.
// Sums run on the low seven bits of each byte, so that no carry crosses
// into the next byte; a byte with its own high bit set is never escaped.
inline Word escape_mask(Word word)
{
    const Word low = word & byte_low_bits;
    const Word not_quote = (low ^ (byte_ones * '"')) + byte_low_bits;
    const Word not_backslash = (low ^ (byte_ones * '\\')) + byte_low_bits;
    const Word not_0b = (low ^ (byte_ones * 0x0b)) + byte_low_bits;
    const Word from_08_to_0d =
        (low + byte_ones * (0x80 - 0x08)) & ~(low + byte_ones * (0x80 - 0x0e));
    const Word escaped = ~(not_quote & not_backslash) | (from_08_to_0d & not_0b);
    return escaped & ~word & byte_high_bits;
}

// The high bit of each byte of the word below 0x20, and no other bit: the
// bytes that valid JSON escapes as well. Sums on seven bits, as above.
inline Word control_mask(Word word)
{
    const Word low = word & byte_low_bits;
    return ~(low + byte_ones * (0x80 - 0x20)) & ~word & byte_high_bits;
}

// The bytes escaped in the word: the seven short escapes, and with valid
// JSON every control byte too.
inline Word escape_mask(Word word, bool valid_json)
{
    const Word short_escapes = escape_mask(word);
    return valid_json ? short_escapes | control_mask(word) : short_escapes;
}

#ifndef VANDREL_TEXT_SIMD32
// Nonzero when the word may hold an escaped byte: one below 0x20, a quote
// or a backslash. Cheaper than the exact mask, and exact when zero. Flipping
// bit 1 keeps the bytes below 0x20 there and moves the quote to 0x20, so one
// comparison finds both; a lane borrows only where one of those bytes
// stands.
inline Word may_need_escapes(Word word)
{
    const Word below_space_or_quote = (word ^ (byte_ones * 0x02)) - byte_ones * 0x21;
    const Word backslash_is_zero = (word ^ (byte_ones * '\\')) - byte_ones;
    return (below_space_or_quote | backslash_is_zero) & ~word & byte_high_bits;
}
#endif

// Adds up the bytes of the mask: each 0 or 1, summed into the top byte.
inline size_t bytes_in_mask(Word mask)
{
    return static_cast<size_t>(((mask >> 7) * byte_ones) >> (8 * (word_bytes - 1)));
}

#ifndef VANDREL_TEXT_SIMD32
// The bytes the escapes add to the word: 1 for each short escape, 5 for
// each \u00xx.
inline size_t escape_bytes_in_word(Word word, bool valid_json)
{
    const Word short_escapes = escape_mask(word);
    const size_t added = bytes_in_mask(short_escapes);
    if (!valid_json)
        return added;
    return added + 5 * bytes_in_mask(control_mask(word) & ~short_escapes);
}
#endif

inline size_t escapes_in_word(Word word, bool valid_json)
{
    return may_need_escapes(word) == 0 ? 0 : escape_bytes_in_word(word, valid_json);
}

// The index, in memory order, of the first byte the mask marks.
inline size_t first_byte_in_mask(Word mask)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<size_t>(__builtin_ctzl(mask)) / 8;
#else
    return static_cast<size_t>(__builtin_clzl(mask)) / 8;
#endif
}

// The shift that puts a byte in the lane of the given memory position.
inline unsigned lane_shift(size_t position)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<unsigned>(8 * position);
#else
    return static_cast<unsigned>(8 * (word_bytes - 1 - position));
#endif
}

// The lanes of the first count bytes in memory, count below word_bytes.
inline Word lanes_of_first(size_t count)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (Word(1) << (8 * count)) - 1;
#else
    return ~(~Word(0) >> (8 * count));
#endif
}

// The first and the last half of four to seven bytes, which overlap, where
// words have two halves.
struct Halves {
    uint32_t first;
    uint32_t last;
};

inline Halves load_halves(const unsigned char *from, size_t count)
{
    Halves halves;
    std::memcpy(&halves.first, from, half_bytes);
    std::memcpy(&halves.last, from + count - half_bytes, half_bytes);
    return halves;
}

// Both halves as one word: unlike load_short's, every lane holds a byte of
// the string.
inline Word word_of(Halves halves)
{
    return static_cast<Word>(halves.first | uint64_t{halves.last} << 32);
}

// Fewer than word_bytes bytes as a word, read without going past their end:
// two halves or three bytes, which overlap when the count is not a power of
// two. The lanes after them hold spaces, which are neither escaped nor taken
// for bytes that may be.
inline Word load_short(const unsigned char *from, size_t count)
{
    const Word spaces_after = byte_ones * ' ' & ~lanes_of_first(count);
    if (has_half_words && count >= half_bytes) {
        const Halves halves = load_halves(from, count);
        // Each half's lowest-addressed byte goes to its lane.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return spaces_after | Word(halves.first) |
               (Word(halves.last) << lane_shift(count - half_bytes));
#else
        return spaces_after | (Word(halves.first) << lane_shift(half_bytes - 1)) |
               (Word(halves.last) << lane_shift(count - 1));
#endif
    }
    if (count == 0)
        return spaces_after;
    return spaces_after | (Word(from[0]) << lane_shift(0)) |
           (Word(from[count / 2]) << lane_shift(count / 2)) |
           (Word(from[count - 1]) << lane_shift(count - 1));
}

// Whether one to three bytes hold one the cheap test cannot clear: the
// first, the middle and the last, which overlap below three, each in a lane
// of its own, spaces in the other lanes. Unlike load_short, no shift
// depends on the count.
inline bool short_needs_escapes(const unsigned char *from, size_t count)
{
    const Word bytes = Word(from[0]) | Word(from[count / 2]) << 8 | Word(from[count - 1]) << 16 |
                       (byte_ones * ' ') << 24;
    return may_need_escapes(bytes) != 0;
}

// Copies fewer than word_bytes bytes the same way.
inline void copy_short(json_char *out, const unsigned char *from, size_t count)
{
    if (has_half_words && count >= half_bytes) {
        std::memcpy(out, from, half_bytes);
        std::memcpy(out + count - half_bytes, from + count - half_bytes, half_bytes);
    } else if (count != 0) {
        out[0] = static_cast<json_char>(from[0]);
        out[count / 2] = static_cast<json_char>(from[count / 2]);
        out[count - 1] = static_cast<json_char>(from[count - 1]);
    }
}

// Copies up to two words' bytes read the same way: the first and the last
// word, which overlap below two; on every path two words are a block.
inline void copy_up_to_two_words(json_char *out, const unsigned char *from, size_t count)
{
    if (count >= word_bytes) {
        std::memcpy(out, from, word_bytes);
        std::memcpy(out + count - word_bytes, from + count - word_bytes, word_bytes);
    } else {
        copy_short(out, from, count);
    }
}

// The bytes escapes add from the given byte to the end, a word at a time
// and the short end as a word, without a branch per word, since a string
// with one escape tends to hold more.
inline size_t escape_bytes_by_words(const unsigned char *from, const unsigned char *end,
                                    bool valid_json)
{
    size_t escapes = 0;
    for (; static_cast<size_t>(end - from) >= word_bytes; from += word_bytes)
        escapes += escape_bytes_in_word(load_word(from), valid_json);
    return escapes + escapes_in_word(load_short(from, static_cast<size_t>(end - from)), valid_json);
}

// From the given byte to the end a word at a time, by the exact mask where
// the cheap test hits, the short end byte by byte. A word goes down whole
// before its escapes are known: the text still to come is at least as long
// as the bytes left to read.
inline json_char *write_escaped_by_words(json_char *out, const unsigned char *from,
                                         const unsigned char *end, bool valid_json)
{
    while (static_cast<size_t>(end - from) >= word_bytes) {
        const Word word = load_word(from);
        std::memcpy(out, &word, sizeof word);
        const Word mask = may_need_escapes(word) == 0 ? 0 : escape_mask(word, valid_json);
        if (mask == 0) {
            from += word_bytes;
            out += word_bytes;
            continue;
        }
        const size_t plain = first_byte_in_mask(mask);
        from += plain;
        out += plain;
        out = write_escape(out, *from++);
    }
    for (; from != end; ++from) {
        if (is_escaped(*from, valid_json))
            out = write_escape(out, *from);
        else
            *out++ = static_cast<json_char>(*from);
    }
    return out;
}

} // namespace

#endif
