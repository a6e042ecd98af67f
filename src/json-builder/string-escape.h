/* JSON string escaping: the length of a string's escaped text
 * (escaped_length) and the text itself (write_escaped), the same two entry
 * points on every machine. Beneath them one machine's path: 16-byte blocks
 * by SSE2 (string-escape-sse2.h), else the portable path of plain words
 * (string-escape-portable.h), which 32-bit ARM runs with a test of its own
 * (string-escape-arm.h). Each path gives the blocks, their cheap test and
 * what follows the first block the test cannot clear; the rest is here.
 * All of it is defined for the walk's unit alone: inlined copies go where
 * the walk uses them, and even the calls that stay calls are cheaper inside
 * one unit. */
#ifndef VANDREL_STRING_ESCAPE_H
#define VANDREL_STRING_ESCAPE_H

#include "escape-text.h"
#include "escape-words.h"
#include "json-builder.h"
#include "text-machine.h"
#include "text-sizes.h"

#ifdef VANDREL_TEXT_SSE2
#include "string-escape-sse2.h"
#else
#include "string-escape-portable.h"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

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

// The length of a string's escaped text, inlined or one copy as the
// writer's clean path; at most longest_escaped.
VANDREL_INLINED_OR_CALLED size_t escaped_length(size_t length, const json_char *bytes,
                                                bool valid_json)
{
    const unsigned char *const start = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const from = first_unclear(start, length);
    if (from == nullptr)
        return length;
    return length + escape_bytes_from(from, start + length, length, valid_json);
}

// Inlined copies of the clean path keep the output pointer in a register
// through the walk, and take the valid_json bit by reference, which they
// read only for an escape: a copy would have to be kept past the stores of
// the text, which may alias it. The one called copy takes it by value.
#if UINTPTR_MAX > UINT32_MAX
using ValidJsonBit = const bool &;
#else
using ValidJsonBit = bool;
#endif

// A string over two blocks: two blocks at a time while more than two are
// left, one more if more than one is, then the last block, which overlaps
// the one before it. A call of its own where the clean path is, so that the
// shorter strings' path keeps its few values in the registers calls may
// clobber.
VANDREL_INLINED_OR_CALLED json_char *write_escaped_blocks(json_char *destination,
                                                          const unsigned char *start,
                                                          const unsigned char *end,
                                                          ValidJsonBit valid_json)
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
VANDREL_INLINED_OR_CALLED size_t write_escaped(json_char *destination, size_t length,
                                               const json_char *bytes, ValidJsonBit valid_json)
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
        copy_up_to_two_words(destination, start, length);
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
