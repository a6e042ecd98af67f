/* String escaping by SSE2, 16-byte blocks: the cheap test of a block is
 * three comparisons, the measure counts escapes in byte lanes, and the
 * writer goes by the bytes the cheap test marks. What is shorter than a
 * block goes by words. */
#ifndef VANDREL_STRING_ESCAPE_SSE2_H
#define VANDREL_STRING_ESCAPE_SSE2_H

#include "escape-text.h"
#include "escape-words.h"
#include "json-builder.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using Block = __m128i;

inline Block load_block(const unsigned char *from)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
}

inline void store_block(json_char *out, Block block)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), block);
}

// All ones in each lane of a byte below 0x20, a quote or a backslash: with
// bit 1 flipped, the first two are the bytes up to 0x20.
inline __m128i lanes_needing_escapes(Block block)
{
    const __m128i flipped = _mm_xor_si128(block, _mm_set1_epi8(0x02));
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i below_space_or_quote = _mm_cmpeq_epi8(_mm_min_epu8(flipped, space), flipped);
    const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
    return _mm_or_si128(below_space_or_quote, backslash);
}

// A bit for each byte of the block that the cheap test marks: under valid
// JSON just the escaped bytes, otherwise some control bytes as well.
inline unsigned marked_bytes(Block block)
{
    return static_cast<unsigned>(_mm_movemask_epi8(lanes_needing_escapes(block)));
}

inline bool block_needs_escapes(Block block)
{
    return marked_bytes(block) != 0;
}

inline bool blocks_need_escapes(Block first, Block second)
{
    return _mm_movemask_epi8(
               _mm_or_si128(lanes_needing_escapes(first), lanes_needing_escapes(second))) != 0;
}

// The lanes of the block's bytes that have a short escape, and of its
// control bytes, all ones each: the controls are the bytes up to 0x1f, and
// those from 0x08 to 0x0d but 0x0b have short escapes, as do the quote and
// the backslash.
struct BlockEscapes {
    __m128i short_escapes;
    __m128i controls;
};

inline BlockEscapes block_escapes(Block block)
{
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1f)), block);
    const __m128i from_08 = _mm_sub_epi8(block, _mm_set1_epi8(0x08));
    const __m128i from_08_to_0d = _mm_cmpeq_epi8(_mm_min_epu8(from_08, _mm_set1_epi8(5)), from_08);
    const __m128i short_controls =
        _mm_andnot_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8(0x0b)), from_08_to_0d);
    const __m128i quote_or_backslash = _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
    return {_mm_or_si128(short_controls, quote_or_backslash), controls};
}

const size_t block_bytes = sizeof(Block);
static_assert(block_bytes == 2 * word_bytes, "a block is two words, as on the portable path");

// Whether a string of one to two words, read as its first and its last word
// (which overlap below two words), holds a byte the cheap test cannot clear:
// under one test, as one block.
inline bool words_need_escapes(Word first, Word last)
{
    return block_needs_escapes(
        _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
}

// The escapes of blocks, counted in byte lanes: the short ones, and the
// \u00xx ones valid JSON adds. A block adds at most one to a lane, so a
// count takes up to blocks_per_count blocks before it is summed.
struct EscapeCounts {
    __m128i shorts = _mm_setzero_si128();
    __m128i longs = _mm_setzero_si128();
};

const size_t blocks_per_count = 128;

// Subtracting the all-ones lanes adds one to each.
inline void add_escapes(EscapeCounts &counts, BlockEscapes escapes, bool valid_json)
{
    counts.shorts = _mm_sub_epi8(counts.shorts, escapes.short_escapes);
    if (valid_json)
        counts.longs =
            _mm_sub_epi8(counts.longs, _mm_andnot_si128(escapes.short_escapes, escapes.controls));
}

// The sum of the bytes, by their sums of absolute differences from zero,
// one for each half of the block.
inline size_t sum_of_bytes(__m128i bytes)
{
    uint64_t halves[2];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(halves), _mm_sad_epu8(bytes, _mm_setzero_si128()));
    return static_cast<size_t>(halves[0] + halves[1]);
}

// The bytes the counted escapes add: 1 for a short one, 5 for a \u00xx.
inline size_t escape_bytes_of(const EscapeCounts &counts, bool valid_json)
{
    const size_t added = sum_of_bytes(counts.shorts);
    return valid_json ? added + 5 * sum_of_bytes(counts.longs) : added;
}

// All ones in the lanes of the block's last count bytes, count below 16.
inline __m128i lanes_of_last(size_t count)
{
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(15 - count)));
}

// The bytes escapes add to a string of a block or more from the given byte
// to the end, a block at a time and the end as the lanes of its last block
// that are left. One copy for each value of the bit, so that no block tests
// it.
template <bool valid_json>
size_t block_escape_bytes_from(const unsigned char *from, const unsigned char *end)
{
    size_t escapes = 0;
    for (;;) {
        EscapeCounts counts;
        const size_t blocks =
            std::min(static_cast<size_t>(end - from) / block_bytes, blocks_per_count);
        for (const unsigned char *const stop = from + blocks * block_bytes; from != stop;
             from += block_bytes)
            add_escapes(counts, block_escapes(load_block(from)), valid_json);
        const size_t rest = static_cast<size_t>(end - from);
        if (rest >= block_bytes) {
            escapes += escape_bytes_of(counts, valid_json);
            continue;
        }
        const BlockEscapes last = block_escapes(load_block(end - block_bytes));
        const __m128i lanes = lanes_of_last(rest);
        add_escapes(counts,
                    {_mm_and_si128(last.short_escapes, lanes), _mm_and_si128(last.controls, lanes)},
                    valid_json);
        return escapes + escape_bytes_of(counts, valid_json);
    }
}

// The bytes escapes add from the given byte to the end, without a branch
// per block, since a string with one escape tends to hold more: a string
// of a block or more a block at a time, a shorter one by words.
[[gnu::noinline]] size_t escape_bytes_from(const unsigned char *from, const unsigned char *end,
                                           size_t length, bool valid_json)
{
    if (length > longest_counted)
        return escape_bytes_of_long(from, end, length, valid_json);
    if (length >= block_bytes)
        return valid_json ? block_escape_bytes_from<true>(from, end)
                          : block_escape_bytes_from<false>(from, end);
    return escape_bytes_by_words(from, end, valid_json);
}

// Fewer than a block's bytes at the end of a string of a block or more:
// their escapes are the last lanes of the string's last block, and the
// bytes left are copied whole after each escape, which the text still to
// come always holds.
inline json_char *write_escaped_end(json_char *out, const unsigned char *from,
                                    const unsigned char *end, bool valid_json)
{
    const Block last = load_block(end - block_bytes);
    const unsigned last_block_mask = marked_bytes(last);
    // With none marked, the block's bytes before these went down as they
    // are, just before out: the block goes down whole, ending with the text.
    if (last_block_mask == 0) {
        json_char *const text_end = out + (end - from);
        store_block(text_end - block_bytes, last);
        return text_end;
    }
    for (;;) {
        const size_t rest = static_cast<size_t>(end - from);
        copy_up_to_two_words(out, from, rest);
        const unsigned mask = last_block_mask >> (block_bytes - rest);
        if (mask == 0)
            return out + rest;
        const size_t plain = static_cast<size_t>(__builtin_ctz(mask));
        from += plain;
        out += plain;
        out = write_marked(out, *from++, valid_json);
    }
}

// From the first block the cheap test could not clear to the end, a block
// at a time by the bytes the cheap test marks, which are fewer instructions
// than the exact mask and most often the same bytes, and the end of a
// string of a block or more by its last block; a shorter string by words. A
// block goes down whole before its escapes are known: the text still to
// come is at least as long as the bytes left to read. Out of line, so that
// the inlined copies of the clean path stay small and load no table.
[[gnu::noinline]] json_char *write_escaped_from(json_char *out, const unsigned char *start,
                                                const unsigned char *from, const unsigned char *end,
                                                bool valid_json)
{
    while (static_cast<size_t>(end - from) >= block_bytes) {
        const Block block = load_block(from);
        store_block(out, block);
        const unsigned mask = marked_bytes(block);
        if (mask == 0) {
            from += block_bytes;
            out += block_bytes;
            continue;
        }
        const size_t plain = static_cast<size_t>(__builtin_ctz(mask));
        from += plain;
        out += plain;
        out = write_marked(out, *from++, valid_json);
    }
    if (static_cast<size_t>(end - start) >= block_bytes)
        return write_escaped_end(out, from, end, valid_json);
    return write_escaped_by_words(out, from, end, valid_json);
}

} // namespace

#endif
