/* JSON string escaping, a machine word at a time: the length of a string's
 * escaped text, and the text itself. All of it is defined here, for the walk's
 * unit: the writer's copy is inlined where it is used, and even the calls
 * that stay calls are cheaper inside one unit. */
#ifndef VANDREL_STRING_ESCAPE_H
#define VANDREL_STRING_ESCAPE_H

#include "json-builder.h"
#include "text-sizes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __ARM_FEATURE_SIMD32
#include <arm_acle.h>
#endif

// Internal linkage: the walk's unit is the only user, and calls inside one
// unit may skip saving registers the callee leaves alone.
namespace {

// The letter after the backslash for each byte that is escaped, else 0. No
// byte from 0x60 up is escaped, so the table stops there.
struct EscapeTable {
    unsigned char letter[0x60];
};

constexpr EscapeTable make_escape_table()
{
    EscapeTable table{};
    table.letter[0x08] = 'b';
    table.letter[0x09] = 't';
    table.letter[0x0a] = 'n';
    table.letter[0x0c] = 'f';
    table.letter[0x0d] = 'r';
    table.letter[0x22] = '"';
    table.letter[0x5c] = '\\';
    return table;
}

inline constexpr EscapeTable escape_table = make_escape_table();

inline unsigned char escape_letter(unsigned char byte)
{
    return byte < sizeof escape_table.letter ? escape_table.letter[byte] : 0;
}

// Strings are scanned a machine word at a time: 8 bytes here, 4 on 32-bit ARM.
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

// Nonzero when the word may hold an escaped byte: one below 0x20, a quote
// or a backslash. Cheaper than the exact mask, and exact when zero. Flipping
// bit 1 keeps the bytes below 0x20 there and moves the quote to 0x20, so one
// comparison finds both. 32-bit ARM subtracts bytewise with saturation, so no
// lane borrows from the next and no high bits need masking: a lane is nonzero
// just where one of those bytes stands, at two instructions a test.
#ifdef __ARM_FEATURE_SIMD32
inline Word may_need_escapes(Word word)
{
    const Word below_space_or_quote = __uqsub8(byte_ones * 0x21, word ^ (byte_ones * 0x02));
    const Word backslash = __uqsub8(byte_ones, word ^ (byte_ones * '\\'));
    return below_space_or_quote | backslash;
}
#else
// Elsewhere a lane borrows only where one of those bytes stands.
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

// The escape of a byte that the mask marked: a short one, else \u00xx,
// which only control bytes under valid JSON get.
inline json_char *write_escape(json_char *out, unsigned char byte)
{
    const unsigned char letter = escape_letter(byte);
    out[0] = '\\';
    if (letter != 0) {
        out[1] = static_cast<json_char>(letter);
        return out + 2;
    }
    std::memcpy(out + 1, "u00", 3);
    out[4] = static_cast<json_char>('0' + (byte >> 4));
    out[5] = "0123456789abcdef"[byte & 0xf];
    return out + 6;
}

// The text of a byte the cheap test marked: its escape, or the byte itself
// for a control byte without a short escape outside valid JSON. Marked
// bytes are below 0x20, the quote and the backslash, all in the table.
inline json_char *write_marked(json_char *out, unsigned char byte, bool valid_json)
{
    const unsigned char letter = escape_table.letter[byte];
    if (letter != 0) {
        out[0] = '\\';
        out[1] = static_cast<json_char>(letter);
        return out + 2;
    }
    if (!valid_json) {
        *out = static_cast<json_char>(byte);
        return out + 1;
    }
    return write_escape(out, byte);
}

inline bool is_escaped(unsigned char byte, bool valid_json)
{
    return escape_letter(byte) != 0 || (valid_json && byte < 0x20);
}

// Strings longer than a block go a block at a time, the last block
// overlapping the one before it: 16 bytes by SSE2 where it is there (every
// x86-64), else two words, which share one test and one branch.
#ifdef __SSE2__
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
#else
struct Block {
    Word first;
    Word second;
};

inline Block load_block(const unsigned char *from)
{
    return {load_word(from), load_word(from + word_bytes)};
}

inline void store_block(json_char *out, Block block)
{
    std::memcpy(out, &block.first, word_bytes);
    std::memcpy(out + word_bytes, &block.second, word_bytes);
}

inline Word lanes_needing_escapes(Block block)
{
    return may_need_escapes(block.first) | may_need_escapes(block.second);
}

inline bool block_needs_escapes(Block block)
{
    return lanes_needing_escapes(block) != 0;
}

inline bool blocks_need_escapes(Block first, Block second)
{
    return (lanes_needing_escapes(first) | lanes_needing_escapes(second)) != 0;
}
#endif

const size_t block_bytes = sizeof(Block);

// Whether a string of one to two words, read as its first and its last word
// (which overlap below two words), holds a byte the cheap test cannot clear:
// under one test.
inline bool words_need_escapes(Word first, Word last)
{
#ifdef __SSE2__
    return block_needs_escapes(
        _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first)));
#else
    return (may_need_escapes(first) | may_need_escapes(last)) != 0;
#endif
}

// Whether a string of up to a block holds a byte the cheap test cannot
// clear: read as its first and its last word, or below a word as its
// halves or three of its bytes, all of which overlap.
inline bool up_to_a_block_needs_escapes(const unsigned char *start, size_t length)
{
    if (length >= word_bytes)
        return words_need_escapes(load_word(start), load_word(start + length - word_bytes));
    if constexpr (has_half_words) {
        if (length >= half_bytes) {
            const Word halves = word_of(load_halves(start, length));
            return words_need_escapes(halves, halves);
        }
    }
    return length != 0 && short_needs_escapes(start, length);
}

// Copies up to a block's bytes read the same way: two words are a block,
// and overlap below it.
inline void copy_up_to_a_block(json_char *out, const unsigned char *from, size_t count)
{
    if (count >= word_bytes) {
        std::memcpy(out, from, word_bytes);
        std::memcpy(out + count - word_bytes, from + count - word_bytes, word_bytes);
    } else {
        copy_short(out, from, count);
    }
}

#ifdef __SSE2__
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
#endif

// The bytes escapes add from the given byte to the end, without a branch
// per block or word, since a string with one escape tends to hold more: by
// SSE2 a block at a time, otherwise a word at a time and the short end as
// a word.
[[gnu::noinline]] size_t escape_bytes_from([[maybe_unused]] const unsigned char *start,
                                           const unsigned char *from, const unsigned char *end,
                                           bool valid_json)
{
#ifdef __SSE2__
    if (static_cast<size_t>(end - start) >= block_bytes)
        return valid_json ? block_escape_bytes_from<true>(from, end)
                          : block_escape_bytes_from<false>(from, end);
#endif
    size_t escapes = 0;
    for (; static_cast<size_t>(end - from) >= word_bytes; from += word_bytes)
        escapes += escape_bytes_in_word(load_word(from), valid_json);
    return escapes + escapes_in_word(load_short(from, static_cast<size_t>(end - from)), valid_json);
}

// The most bytes of text one byte takes, as \u00xx.
const size_t widest_escape = 6;
// Up to this length neither a string's escaped text nor any count of its
// escapes passes SIZE_MAX; only where size_t has 32 bits is a string longer.
const size_t longest_unsplit = SIZE_MAX / widest_escape;

// A string too long for that, counted in parts that are not, the total
// stopping at SIZE_MAX; from is the first byte not known to be clean.
[[gnu::noinline]] size_t escaped_length_in_parts(const unsigned char *start,
                                                 const unsigned char *from,
                                                 const unsigned char *end, bool valid_json)
{
    size_t total = static_cast<size_t>(from - start);
    while (from != end) {
        const size_t part = std::min(static_cast<size_t>(end - from), longest_unsplit);
        total =
            saturating_add(total, part + escape_bytes_from(from, from, from + part, valid_json));
        from += part;
    }
    return total;
}

// The escaped length of a string whose escapes start to be counted at from.
inline size_t escaped_length_from(const unsigned char *start, const unsigned char *from,
                                  const unsigned char *end, bool valid_json)
{
    const size_t length = static_cast<size_t>(end - start);
    if (length > longest_unsplit)
        return escaped_length_in_parts(start, from, end, valid_json);
    return length + escape_bytes_from(start, from, end, valid_json);
}

// Where the exact count of a string's escapes has to start, or null when
// the cheap test clears every byte: up to a block as a first and a last
// word, which overlap, a longer string a block at a time, the last block
// overlapping the one before it.
[[gnu::always_inline]] inline const unsigned char *first_unclear(const unsigned char *start,
                                                                 size_t length)
{
    const unsigned char *const end = start + length;
    if (length <= block_bytes)
        return up_to_a_block_needs_escapes(start, length) ? start : nullptr;
    const unsigned char *from = start;
    for (; static_cast<size_t>(end - from) > block_bytes; from += block_bytes) {
        if (block_needs_escapes(load_block(from)))
            return from;
    }
    return block_needs_escapes(load_block(end - block_bytes)) ? from : nullptr;
}

// The length of a string's escaped text: inlined where registers are
// plenty, one copy on 32-bit ARM, as the writer's clean path.
// clang-format off
#ifdef __SSE2__
[[gnu::always_inline]] inline
#else
[[gnu::noinline]]
#endif
size_t escaped_length(size_t length, const json_char *bytes, bool valid_json)
// clang-format on
{
    const unsigned char *const start = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const from = first_unclear(start, length);
    if (from == nullptr)
        return length;
    return escaped_length_from(start, from, start + length, valid_json);
}

#ifdef __SSE2__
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
        copy_up_to_a_block(out, from, rest);
        const unsigned mask = last_block_mask >> (block_bytes - rest);
        if (mask == 0)
            return out + rest;
        const size_t plain = static_cast<size_t>(__builtin_ctz(mask));
        from += plain;
        out += plain;
        out = write_marked(out, *from++, valid_json);
    }
}
#endif

// From the first block or word the cheap test could not clear to the end:
// by SSE2 a block at a time by the bytes the cheap test marks, which are
// fewer instructions than the exact mask and most often the same bytes,
// and the end of a string of a block or more by its last block; otherwise
// a word at a time, by the exact mask where the cheap test hits, the short
// end byte by byte. A block or word goes down whole before its escapes are
// known: the text still to come is at least as long as the bytes left to
// read. Out of line, so that the inlined copies of the clean path stay
// small and load no table.
[[gnu::noinline]] json_char *write_escaped_from(json_char *out,
                                                [[maybe_unused]] const unsigned char *start,
                                                const unsigned char *from, const unsigned char *end,
                                                bool valid_json)
{
#ifdef __SSE2__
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
#endif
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

// The copies of the clean path are inlined where registers are plenty
// (x86-64): the output pointer then stays in a register through the walk.
// On 32-bit ARM the inlined copies push the walk's own state to the stack,
// and one shared copy is 2.7 KiB smaller and as fast. The inlined copies
// take the valid_json bit by reference, which they read only for an
// escape: a copy would have to be kept past the stores of the text, which
// may alias it.
#ifdef __SSE2__
using ValidJsonBit = const bool &;
#else
using ValidJsonBit = bool;
#endif

// A string over two blocks: two blocks at a time while more than two are
// left, one more if more than one is, then the last block, which overlaps
// the one before it. A call of its own on 32-bit ARM, so that the shorter
// strings' path keeps its few values in the registers calls may clobber.
// clang-format off
#ifdef __SSE2__
[[gnu::always_inline]] inline
#else
[[gnu::noinline]]
#endif
json_char *write_escaped_blocks(json_char *destination, const unsigned char *start,
                                const unsigned char *end, ValidJsonBit valid_json)
// clang-format on
{
    const unsigned char *from = start;
    json_char *out = destination;
    for (; static_cast<size_t>(end - from) > 2 * block_bytes; from += 2 * block_bytes) {
        const Block first = load_block(from);
        const Block second = load_block(from + block_bytes);
        if (blocks_need_escapes(first, second))
            return write_escaped_from(out, start, from, end, valid_json);
        store_block(out, first);
        store_block(out + block_bytes, second);
        out += 2 * block_bytes;
    }
    if (static_cast<size_t>(end - from) > block_bytes) {
        const Block block = load_block(from);
        if (block_needs_escapes(block))
            return write_escaped_from(out, start, from, end, valid_json);
        store_block(out, block);
        from += block_bytes;
        out += block_bytes;
    }
    const Block last = load_block(end - block_bytes);
    if (block_needs_escapes(last))
        return write_escaped_from(out, start, from, end, valid_json);
    json_char *const text_end = out + (end - from);
    store_block(text_end - block_bytes, last);
    return text_end;
}

// Clean blocks and words go down as they are read; the last block or word
// of a string overlaps the one before it, and a string shorter than a word
// is read in overlapping halves or bytes. Up to the first block or word the
// test cannot clear, the text is the bytes themselves, so the rest starts
// at the same offset in both. Gives the length of the text: the walk keeps
// its output pointer better that way than when given the end.
// clang-format off
#ifdef __SSE2__
[[gnu::always_inline]] inline
#else
[[gnu::noinline]]
#endif
size_t write_escaped(json_char *destination, size_t length, const json_char *bytes,
                     ValidJsonBit valid_json)
// clang-format on
{
    const unsigned char *const start = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = start + length;
    const auto escaped = [&] {
        return static_cast<size_t>(write_escaped_from(destination, start, start, end, valid_json) -
                                   destination);
    };
    if (length <= block_bytes) {
        if (up_to_a_block_needs_escapes(start, length))
            return escaped();
        copy_up_to_a_block(destination, start, length);
        return length;
    }
    if (length <= 2 * block_bytes) {
        const Block first = load_block(start);
        const Block last = load_block(end - block_bytes);
        if (blocks_need_escapes(first, last))
            return escaped();
        store_block(destination, first);
        store_block(destination + length - block_bytes, last);
        return length;
    }
    return static_cast<size_t>(write_escaped_blocks(destination, start, end, valid_json) -
                               destination);
}

} // namespace

#endif
