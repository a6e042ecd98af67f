/* The portable string path, plain words in either byte order: blocks of
 * two words, which share one test and one branch, and the exact masks of
 * escape-words.h wherever the cheap test hits. 32-bit ARM runs it with its
 * own test of a word (string-escape-arm.h). */
#ifndef VANDREL_STRING_ESCAPE_PORTABLE_H
#define VANDREL_STRING_ESCAPE_PORTABLE_H

#include "escape-words.h"
#include "json-builder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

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

const size_t block_bytes = sizeof(Block);

// Whether a string of one to two words, read as its first and its last word
// (which overlap below two words), holds a byte the cheap test cannot clear.
inline bool words_need_escapes(Word first, Word last)
{
    return (may_need_escapes(first) | may_need_escapes(last)) != 0;
}

// The bytes escapes add from the given byte to the end. Out of line, so
// that the inlined copies of the clean path stay small.
[[gnu::noinline]] size_t escape_bytes_from(const unsigned char *from, const unsigned char *end,
                                           size_t length, bool valid_json)
{
    if (length > longest_counted)
        return escape_bytes_of_long(from, end, length, valid_json);
    return escape_bytes_by_words(from, end, valid_json);
}

// From the first block the cheap test could not clear to the end. Out of
// line, so that the inlined copies of the clean path stay small and load no
// table.
[[gnu::noinline]] json_char *write_escaped_from(json_char *out,
                                                [[maybe_unused]] const unsigned char *start,
                                                const unsigned char *from, const unsigned char *end,
                                                bool valid_json)
{
    return write_escaped_by_words(out, from, end, valid_json);
}

} // namespace

#endif
