#include "tree-checks.h"

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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
    format.layout = static_cast<int8_t>(input.byte()) % 4;
    format.format_bits = static_cast<int8_t>(input.byte());
    format.indent_width = static_cast<int>(input.byte() % 12) - 2;
    return format;
}

namespace {

const json_build_node *node_of(const json_value *value)
{
    return reinterpret_cast<const json_build_node *>(value);
}

bool is_container(const json_value *value)
{
    return value->type == json_array || value->type == json_object;
}

size_t child_count(const json_value *value)
{
    return is_container(value) ? value->u.array.length : 0;
}

const json_value *child_at(const json_value *container, size_t index)
{
    if (container->type == json_array)
        return container->u.array.values[index];
    return container->u.object.values[index].value;
}

/* Calls visit on root and every value under it; an explicit stack, since
 * the trees may be deeper than the harness's own call stack allows. */
template <typename Visit>
void for_each_value(const json_value *root, Visit visit)
{
    std::vector<const json_value *> pending{root};
    while (!pending.empty()) {
        const json_value *value = pending.back();
        pending.pop_back();
        visit(value);
        for (size_t i = 0; i < child_count(value); ++i)
            pending.push_back(child_at(value, i));
    }
}

void check_vector_room(const json_value *container)
{
    const json_build_node *node = node_of(container);
    size_t slot = container->type == json_array ? sizeof(json_value *) : sizeof(json_object_entry);
    size_t slots = static_cast<size_t>(container->u.array.length) + node->spare_slots;
    const void *vector = container->u.array.values;
    if (vector == nullptr) {
        require(slots == 0, "a container without a vector claims slots");
        return;
    }
    require(__sanitizer_get_ownership(vector), "a container's vector is not a heap block");
    require(__sanitizer_get_allocated_size(vector) >= slots * slot,
            "a container's vector is smaller than length + spare_slots");
}

void check_one_value(const json_value *value)
{
    const json_build_node *node = node_of(value);
    require(node->from_builder == 0 || node->from_builder == 1, "from_builder is neither 0 nor 1");
    require(node->walk_index == 0, "walk_index is not 0 outside a walk");
    if (!is_container(value) || !node->from_builder)
        require(node->spare_slots == 0, "a scalar or unmarked value has spare slots");
    if (!is_container(value))
        return;
    check_vector_room(value);
    for (size_t i = 0; i < child_count(value); ++i)
        require(child_at(value, i)->parent == value, "a child's parent is not its container");
}

void g_text(double value, char (&text)[64])
{
    std::snprintf(text, sizeof text, "%g", value);
}

bool has_fraction_mark(double value)
{
    char text[64];
    g_text(value, text);
    return std::strpbrk(text, ".,e") != nullptr;
}

struct TextCounts {
    size_t nul_bytes = 0;
    size_t marked_doubles = 0;
};

size_t nul_count(const char *bytes, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        count += bytes[i] == 0;
    return count;
}

TextCounts count_text_facts(const json_value *root)
{
    TextCounts counts;
    for_each_value(root, [&counts](const json_value *value) {
        if (value->type == json_string)
            counts.nul_bytes += nul_count(value->u.string.ptr, value->u.string.length);
        if (value->type == json_double && has_fraction_mark(value->u.dbl))
            counts.marked_doubles++;
        if (value->type == json_object)
            for (size_t i = 0; i < value->u.object.length; ++i)
                counts.nul_bytes += nul_count(value->u.object.values[i].name,
                                              value->u.object.values[i].name_length);
    });
    return counts;
}

/* The text ends at the NUL after the ones that strings and names carry. */
size_t text_length(const char *block, size_t size, size_t inner_nuls)
{
    for (size_t i = 0; i < size; ++i) {
        if (block[i] != 0)
            continue;
        if (inner_nuls == 0)
            return i;
        inner_nuls--;
    }
    fail("the text has no terminating NUL inside the measured size");
}

bool has_bit(json_text_format format, int bit)
{
    return (format.format_bits & bit) != 0;
}

size_t expected_measure(const std::string &text, const TextCounts &counts, json_text_format format)
{
    size_t line_breaks = 0;
    for (char c : text)
        line_breaks += c == '\n';
    if (format.layout != json_layout_indented)
        require(line_breaks == 0, "a line break outside the indented layout");
    if (has_bit(format, json_fmt_exact_doubles))
        return text.size() + 1;
    size_t expected = text.size() + 1 + 2 * counts.marked_doubles;
    if (format.layout == json_layout_indented && format.indent_width > 0)
        expected += static_cast<size_t>(format.indent_width) * line_breaks;
    return expected;
}

std::string write_text(json_value *value, json_text_format format, size_t size,
                       const TextCounts &counts)
{
    char *block = static_cast<char *>(std::malloc(size));
    require(block != nullptr, "out of memory in the harness");
    json_serialize_ex(block, value, format);
    std::string text(block, text_length(block, size, counts.nul_bytes));
    std::free(block);
    return text;
}

} // namespace

void check_builder_tree(const json_value *root)
{
    for_each_value(root, check_one_value);
}

std::string measure_and_write(json_value *value, json_text_format format)
{
    size_t size = json_measure_ex(value, format);
    check_builder_tree(value);
    require(json_measure_ex(value, format) == size, "measuring twice gives two sizes");
    TextCounts counts = count_text_facts(value);
    // NULs in valid JSON are escapes, never bytes of the text.
    if (has_bit(format, json_fmt_valid_json))
        counts.nul_bytes = 0;
    std::string text = write_text(value, format, size, counts);
    check_builder_tree(value);
    require(write_text(value, format, size, counts) == text, "writing twice gives two texts");
    require(size == expected_measure(text, counts, format), "the measure does not fit the text");
    return text;
}

bool text_parses_back(const json_value *root)
{
    TextCounts counts = count_text_facts(root);
    bool finite = true;
    for_each_value(root, [&finite](const json_value *value) {
        if (value->type == json_double && !std::isfinite(value->u.dbl))
            finite = false;
    });
    return finite && counts.nul_bytes == 0;
}

namespace {

bool same_bytes(const char *left, size_t left_length, const char *right, size_t right_length)
{
    return left_length == right_length && std::memcmp(left, right, left_length) == 0;
}

/* json-parser scales subnormal numbers down to 0, so their text is not
 * read back exactly; their type still is. */
bool same_doubles(double left, double right)
{
    if (std::fpclassify(left) == FP_SUBNORMAL)
        return true;
    char left_text[64];
    char right_text[64];
    g_text(left, left_text);
    g_text(right, right_text);
    return std::strcmp(left_text, right_text) == 0;
}

bool same_names(const json_value *left, const json_value *right)
{
    for (size_t i = 0; i < left->u.object.length; ++i) {
        const json_object_entry &l = left->u.object.values[i];
        const json_object_entry &r = right->u.object.values[i];
        if (!same_bytes(l.name, l.name_length, r.name, r.name_length))
            return false;
    }
    return true;
}

/* json-parser reads the magnitude before the sign, so the most negative
 * integer overflows and comes back as a double of the same value. */
bool is_most_negative_read_back(const json_value *left, const json_value *right)
{
    return left->type == json_integer && left->u.integer == INT64_MIN
           && right->type == json_double && right->u.dbl == static_cast<double>(INT64_MIN);
}

/* Compares the two values themselves; children are compared by the caller.
 * Doubles are left out when they were checked otherwise. */
bool same_value(const json_value *left, const json_value *right, bool compare_doubles)
{
    if (is_most_negative_read_back(left, right))
        return true;
    if (left->type != right->type)
        return false;
    switch (left->type) {
    case json_array:
        return left->u.array.length == right->u.array.length;
    case json_object:
        return left->u.object.length == right->u.object.length && same_names(left, right);
    case json_integer:
        return left->u.integer == right->u.integer;
    case json_double:
        return !compare_doubles || same_doubles(left->u.dbl, right->u.dbl);
    case json_string:
        return same_bytes(left->u.string.ptr, left->u.string.length, right->u.string.ptr,
                          right->u.string.length);
    case json_boolean:
        return (left->u.boolean != 0) == (right->u.boolean != 0);
    default:
        return true;
    }
}

} // namespace

bool same_tree(const json_value *left, const json_value *right, bool compare_doubles)
{
    std::vector<std::pair<const json_value *, const json_value *>> pending{{left, right}};
    while (!pending.empty()) {
        auto [l, r] = pending.back();
        pending.pop_back();
        if (!same_value(l, r, compare_doubles))
            return false;
        for (size_t i = 0; i < child_count(l); ++i)
            pending.emplace_back(child_at(l, i), child_at(r, i));
    }
    return true;
}

namespace {

/* The numbers of the text in document order: the words between its
 * punctuation and spaces, strings skipped, that start like a number
 * ("inf.0" and "null" do not). */
std::vector<std::string> number_tokens(const std::string &text)
{
    const char *const breaks = ",:[]{}\" \t\r\n";
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
        } else if (std::strchr(breaks, text[i]) != nullptr) {
            ++i;
        } else {
            size_t end = std::min(text.find_first_of(breaks, i), text.size());
            std::string word = text.substr(i, end - i);
            if (std::isdigit(static_cast<unsigned char>(word.back())) &&
                (std::isdigit(static_cast<unsigned char>(word[0])) || std::isdigit(static_cast<unsigned char>(word[1]))))
                tokens.push_back(word);
            i = end;
        }
    }
    return tokens;
}

/* The integers and finite doubles under root in document order: children
 * are pushed last first. Non-finite doubles are "inf.0" or null, no number. */
std::vector<const json_value *> numbers_in_order(const json_value *root)
{
    std::vector<const json_value *> numbers;
    std::vector<const json_value *> pending{root};
    while (!pending.empty()) {
        const json_value *value = pending.back();
        pending.pop_back();
        if (value->type == json_integer || (value->type == json_double && std::isfinite(value->u.dbl)))
            numbers.push_back(value);
        for (size_t i = child_count(value); i > 0; --i)
            pending.push_back(child_at(value, i - 1));
    }
    return numbers;
}

/* json_parse reads some doubles an ulp or two off, so exactness is checked
 * against strtod on the text of each number. */
void check_doubles_read_back_exactly(const json_value *tree, const std::string &text)
{
    std::vector<const json_value *> numbers = numbers_in_order(tree);
    std::vector<std::string> tokens = number_tokens(text);
    require(numbers.size() == tokens.size(), "the text holds other numbers than the tree");
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i]->type != json_double)
            continue;
        double read = std::strtod(tokens[i].c_str(), nullptr);
        require(std::memcmp(&read, &numbers[i]->u.dbl, sizeof read) == 0,
                "an exact double does not read back bit for bit");
        require(tokens[i].find_first_of(".e") != std::string::npos,
                "an exact double reads back as an integer");
    }
}

/* RFC 8259 text: no byte below 0x20 but the whitespace around values. */
void check_valid_json_bytes(const std::string &text)
{
    for (char byte : text) {
        bool control = static_cast<unsigned char>(byte) < 0x20;
        require(!control || byte == '\n' || byte == '\r' || byte == '\t',
                "valid JSON holds a raw control byte");
    }
}

} // namespace

void check_reads_back(const json_value *tree, const std::string &text, json_text_format format)
{
    // json_parse reads a double an ulp off now and then, which can move its
    // "%g" text across a rounding edge: exact doubles are checked by strtod.
    bool exact = has_bit(format, json_fmt_exact_doubles);
    if (exact)
        check_doubles_read_back_exactly(tree, text);
    if (has_bit(format, json_fmt_valid_json))
        check_valid_json_bytes(text);
    if (!text_parses_back(tree))
        return;
    json_value *reread = json_parse(text.data(), text.size());
    if (reread == nullptr || !same_tree(tree, reread, !exact)) {
        std::fprintf(stderr, "text: %.400s\n", text.c_str());
        fail(reread == nullptr ? "the written text does not parse"
                               : "the text read back differs from the tree");
    }
    json_value_free(reread);
}

json_value *parse_with_extension(const std::string &text)
{
    json_settings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.value_extra = json_builder_extra;
    char error[json_error_max];
    return json_parse_ex(&settings, text.data(), text.size(), error);
}

size_t heap_bytes_in_use()
{
    return __sanitizer_get_current_allocated_bytes();
}
