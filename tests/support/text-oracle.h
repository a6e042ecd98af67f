// What any tree and any written text must satisfy, held the same way by the
// property tests and the fuzzers. Each check returns "" when it holds, else
// what is wrong, so that each side reports it its own way.
#ifndef VANDREL_TEST_SUPPORT_TEXT_ORACLE_H
#define VANDREL_TEST_SUPPORT_TEXT_ORACLE_H

#include "json-builder.h"

#include <cstddef>
#include <string>

namespace test_support {

struct Written {
    size_t measure;
    std::string text; // without the terminating NUL; NULs of strings and names kept
};

// Measures value and writes it into a heap block of exactly the measured
// size, so that a sanitizer sees any byte written past the measure. Checks
// nothing else: text_fault holds the text to the contract.
Written write_in_measured_block(json_value *value, json_text_format format);

// Every value under root (root included) carries the extension: each child
// names its container as parent, no walk is in progress (walk_index 0),
// scalars and unmarked values have no spare slots, from_builder is 0 or 1,
// and, where the heap can tell, each container's vector has room for
// length + spare_slots.
std::string builder_tree_fault(const json_value *root);

// The one-pass writer in chunks of chunk_bytes: json-text.cpp's own
// serialize_in_chunks, which only a program built with a copy of that unit
// can reach.
using ChunkedWriter = int (*)(json_value *value, json_text_format format, json_write_fn write,
                              void *context, size_t chunk_bytes);

// json_serialize_alloc and json_serialize_to give text, the text that
// json_serialize_ex wrote, and leave the tree sound; so does chunked, when
// given, in chunks of 1, 7 and json_write_chunk bytes, each chunk but the
// last full.
std::string one_pass_fault(json_value *value, json_text_format format, const std::string &text,
                           ChunkedWriter chunked = nullptr);

// The measure contract: the measure is the text's length + 1; without
// json_fmt_exact_doubles plus 2 for each double whose "%g" text holds '.'
// or 'e', plus indent_width per line break in the indented layout. No
// layout but the indented breaks lines. Measuring
// and writing again give the same size and text, the one-pass writers give
// that text too (one_pass_fault), and the tree is left sound. Fills written
// with the first round.
std::string text_fault(json_value *value, json_text_format format, Written &written,
                       ChunkedWriter chunked = nullptr);

// True when json_parse can read the text of root back: no NUL byte in any
// string or name (the writer copies it raw) and no infinite or NaN double.
bool text_parses_back(const json_value *root);

// Same types, values and member order; doubles compared by "%g" text.
// "" when the same, else the first difference.
std::string tree_difference(const json_value *left, const json_value *right);

// When the text can be read back (text_parses_back), json_parse reads it
// into the same tree as the one written. With json_fmt_exact_doubles each
// finite double reads back (strtod) bit for bit instead of by "%g" text;
// with json_fmt_valid_json no raw control byte is left.
std::string read_back_fault(const json_value *tree, const std::string &text,
                            json_text_format format);

} // namespace test_support

#endif
