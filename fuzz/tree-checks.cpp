/*
 * Turns fuzzer bytes into numbers, strings and text formats, and stops the process when a tree or
 * its text breaks a rule. The test_support checks return a fault as a string; an empty one passes,
 * any other goes through require_none to fail.
 */
#include "tree-checks.h"
#include "text-oracle.h"

#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

uint8_t ByteReader::byte()
{
    return empty() ? 0 : data_[position_++];
}

uint64_t ByteReader::word()
{
    uint64_t value = 0;
    // The first byte ends up highest: with only 01 02 left, the result is 0x0102000000000000.
    for (int i = 0; i < 8; ++i)
        value = value << 8 | byte();
    return value;
}

std::string ByteReader::bytes(size_t count)
{
    size_t available = empty() ? 0 : size_ - position_;
    if (count > available)
        count = available;
    std::string taken(reinterpret_cast<const char *>(data_ + position_), count);
    // The clamped count keeps position_ within size_, so the subtraction in rest() cannot wrap.
    position_ += count;
    return taken;
}

std::string ByteReader::rest()
{
    return bytes(size_ - position_);
}

json_text_format take_format(ByteReader &input)
{
    json_text_format format;
    // The signed remainder spans -3 to 3: byte 0xFF gives -1.
    format.layout = static_cast<int8_t>(input.byte()) % 4;
    format.format_bits = static_cast<int8_t>(input.byte());
    // Spans -2 to 9: byte 13 gives -1.
    format.indent_width = static_cast<int>(input.byte() % 12) - 2;
    return format;
}

namespace {

void require_none(const std::string &fault)
{
    if (!fault.empty())
        fail(fault.c_str());
}

} // namespace

void check_builder_tree(const json_value *root)
{
    require_none(test_support::builder_tree_fault(root));
}

std::string require_text_contract(json_value *value, json_text_format format)
{
    test_support::Written written;
    require_none(test_support::text_fault(value, format, written));
    return written.text;
}

void check_reads_back(const json_value *tree, const std::string &text, json_text_format format)
{
    const std::string fault = test_support::read_back_fault(tree, text, format);
    // Printed first, because require_none aborts on a fault.
    if (!fault.empty())
        std::fprintf(stderr, "text: %.400s\n", text.c_str());
    require_none(fault);
}

size_t heap_bytes_in_use()
{
    return __sanitizer_get_current_allocated_bytes();
}
