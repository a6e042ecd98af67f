/* Checks shared by the fuzz harnesses. A failed check aborts with a message,
 * so that libFuzzer keeps the input that caused it. */
#ifndef VANDREL_FUZZ_TREE_CHECKS_H
#define VANDREL_FUZZ_TREE_CHECKS_H

#include "json-builder.h"

#include <cstddef>
#include <cstdint>
#include <string>

[[noreturn]] void fail(const char *what);

inline void require(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

/* Reads the fuzzer's bytes front to back; past the end it yields zeros. */
class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    uint8_t byte();
    uint64_t word();
    /* Up to count bytes, fewer at the end of the input. */
    std::string bytes(size_t count);
    std::string rest();

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

/* Any format, out-of-range layouts and widths included. */
json_text_format take_format(ByteReader &input);

/* Every value under root (root included) carries the extension: each child
 * names its container as parent, no walk is in progress (walk_index 0),
 * scalars and unmarked values have no spare slots, from_builder is 0 or 1,
 * and each container's vector has room for length + spare_slots. */
void check_builder_tree(const json_value *root);

/* Measures value, writes it into a block of exactly the measured size, and
 * holds the measure to the text: length + 1 with json_fmt_exact_doubles;
 * otherwise that plus 2 for each double whose "%g" text holds '.', ',' or
 * 'e', plus indent_width per line break in the indented layout. A second pass must give the same size and text. Returns
 * the text without its terminating NUL. */
std::string measure_and_write(json_value *value, json_text_format format);

/* True when json_parse can read the text of root back: no NUL byte in any
 * string or name (the writer copies it raw) and no infinite or NaN double. */
bool text_parses_back(const json_value *root);

/* Same types, values and member order; doubles compared by "%g" text, or
 * only by type when compare_doubles is false. */
bool same_tree(const json_value *left, const json_value *right, bool compare_doubles);

/* When the text can be read back (text_parses_back), json_parse reads it
 * into the same tree as the one written. With json_fmt_exact_doubles every
 * finite double's number reads back (strtod) bit for bit; with
 * json_fmt_valid_json no raw control byte is left. */
void check_reads_back(const json_value *tree, const std::string &text, json_text_format format);

/* json_parse_ex with room for the builder extension; null when refused. */
json_value *parse_with_extension(const std::string &text);

/* Heap bytes in use, for a leak check around one input. */
size_t heap_bytes_in_use();

#endif
