/* Checks shared by the fuzz harnesses. A failed check aborts with a message,
 * so that libFuzzer keeps the input that caused it. */
#ifndef VANDREL_FUZZ_TREE_CHECKS_H
#define VANDREL_FUZZ_TREE_CHECKS_H

#include "json-builder.h"
#include "trees.h"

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

/* The shared oracle's checks, a failure aborting the input. */
void check_builder_tree(const json_value *root);
/* Requires the measure contract for value in format, a failure aborting
 * the input; returns the text. */
std::string require_text_contract(json_value *value, json_text_format format);
/* When the text can be read back, it reads back into the same tree; exact
 * doubles bit for bit, valid JSON without raw control bytes. */
void check_reads_back(const json_value *tree, const std::string &text, json_text_format format);

using test_support::parse_with_extension;

/* Heap bytes in use, for a leak check around one input. */
size_t heap_bytes_in_use();

/* Runs one input and fails when it leaves the heap larger. What a runtime
 * sets up once, on first use, is no leak, and which input gets there first
 * depends on the order libFuzzer runs them in: an input that grows the heap
 * runs once more, and leaks only if it grows it again. */
template <typename Input>
void run_without_leaking(Input run_input)
{
    size_t before = heap_bytes_in_use();
    run_input();
    if (heap_bytes_in_use() == before)
        return;
    before = heap_bytes_in_use();
    run_input();
    require(heap_bytes_in_use() == before, "the input leaked");
}

#endif
