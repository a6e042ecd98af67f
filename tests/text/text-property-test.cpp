// Properties that hold for any tree and format, checked on random trees from
// fixed seeds: the measure's own rule, the exact buffer, a faithful re-parse,
// and a tree left as it was found.
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <json.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

#if VANDREL_TEXT_SLOW_RUN
const int trees_per_seed = 150;
#else
const int trees_per_seed = 1500;
#endif
const int formats_per_tree = 4;
const int max_depth = 6;

// Random trees of every kind of value json_parse can read back: no NUL in
// strings, no INT64_MIN (the parser turns it into a double) and no
// subnormal doubles (the parser does not read them back exactly).
class TreeMaker {
public:
    explicit TreeMaker(uint32_t seed) : random_(seed) {}

    json_value *make(int depth)
    {
        // The root is a container, and containers are likelier near it.
        const unsigned kind = depth == 0 ? 7 + below(2) : depth < max_depth ? below(depth < 3 ? 12 : 9) : below(7);
        switch (kind) {
        case 0:
            return json_integer_new(random_integer());
        case 1:
            return json_double_new(random_double());
        case 2:
            return string_of(random_bytes());
        case 3:
            return json_boolean_new(static_cast<int>(below(3)));
        case 4:
            return json_null_new();
        case 5:
            return json_array_new(below(2));
        case 6:
            return json_object_new(below(2));
        case 7:
        case 9:
            return random_array(depth);
        default:
            return random_object(depth);
        }
    }

    json_text_format random_format()
    {
        const int layouts[] = {-1, json_layout_indented, json_layout_one_line, json_layout_compact, 3};
        return format_of(layouts[below(5)], static_cast<int>(below(0x100)), static_cast<int>(below(5)));
    }

private:
    unsigned below(unsigned bound) { return static_cast<unsigned>(random_() % bound); }

    json_value *random_array(int depth)
    {
        const unsigned length = 1 + below(6);
        json_value *array = json_array_new(below(2) ? length : 0);
        for (unsigned i = 0; i < length; ++i)
            json_array_push(array, make(depth + 1));
        return array;
    }

    json_value *random_object(int depth)
    {
        const unsigned length = 1 + below(6);
        json_value *object = json_object_new(below(2) ? length : 0);
        for (unsigned i = 0; i < length; ++i) {
            const std::string name = random_bytes();
            json_object_push_length(object, name.size(), name.data(), make(depth + 1));
        }
        return object;
    }

    json_int_t random_integer()
    {
        const json_int_t edges[] = {0, 9, 10, -1, INT32_MIN, UINT32_MAX, INT64_MAX, INT64_MIN + 1};
        if (below(4) == 0)
            return edges[below(8)];
        const uint64_t bits = random_() >> below(64);
        const json_int_t value = static_cast<json_int_t>(bits & INT64_MAX);
        return below(2) ? -value : value;
    }

    double random_double()
    {
        const double edges[] = {0.0, -0.0, 1.0, 100000, 1000000, 0.0001, 0.00001, 1e300, -1e-300};
        if (below(4) == 0)
            return edges[below(9)];
        const double mantissa = static_cast<double>(random_() >> 11) / 9007199254740992.0;
        const int exponent = static_cast<int>(below(40)) - 20;
        const double value = mantissa * std::pow(10.0, exponent);
        return below(2) ? -value : value;
    }

    // Plain ASCII, every escaped byte, other control bytes, DEL and UTF-8.
    std::string random_bytes()
    {
        static const char pool[] = "abcxyz XYZ019/\b\t\n\f\r\"\\\x01\x0b\x1f\x7f\xc3\xa9\xe2\x82\xac\xff";
        const unsigned length = below(4) == 0 ? below(40) : below(6);
        std::string bytes;
        for (unsigned i = 0; i < length; ++i)
            bytes += pool[below(sizeof pool - 1)];
        return bytes;
    }

    std::mt19937_64 random_;
};

std::string printed_g(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool text_holds_point_comma_or_e(const std::string &text)
{
    return text.find_first_of(".,e") != std::string::npos;
}

// Doubles whose text already holds a point, comma or exponent: the measure
// counts 2 bytes for them that are not written.
size_t doubles_with_point(const json_value *value)
{
    switch (value->type) {
    case json_double:
        return text_holds_point_comma_or_e(printed_g(value->u.dbl)) ? 1 : 0;
    case json_array: {
        size_t count = 0;
        for (unsigned i = 0; i < value->u.array.length; ++i)
            count += doubles_with_point(value->u.array.values[i]);
        return count;
    }
    case json_object: {
        size_t count = 0;
        for (unsigned i = 0; i < value->u.object.length; ++i)
            count += doubles_with_point(value->u.object.values[i].value);
        return count;
    }
    default:
        return 0;
    }
}

bool all_walk_indexes_zero(json_value *value)
{
    if (value->type != json_array && value->type != json_object)
        return true;
    if (reinterpret_cast<json_build_node *>(value)->walk_index != 0)
        return false;
    for (unsigned i = 0; i < value->u.array.length; ++i) {
        json_value *child = value->type == json_array ? value->u.array.values[i] : value->u.object.values[i].value;
        if (!all_walk_indexes_zero(child))
            return false;
    }
    return true;
}

// Types, values and member order; doubles by their "%g" text, booleans by truth.
::testing::AssertionResult same_tree(const json_value *built, const json_value *parsed)
{
    if (built->type != parsed->type)
        return ::testing::AssertionFailure() << "type " << built->type << " read back as " << parsed->type;
    const auto differs = [&](const char *what) { return ::testing::AssertionFailure() << what << " differs"; };
    switch (built->type) {
    case json_integer:
        return built->u.integer == parsed->u.integer ? ::testing::AssertionSuccess() : differs("integer");
    case json_double:
        return printed_g(built->u.dbl) == printed_g(parsed->u.dbl) ? ::testing::AssertionSuccess() : differs("double");
    case json_boolean:
        return (built->u.boolean != 0) == (parsed->u.boolean != 0) ? ::testing::AssertionSuccess() : differs("boolean");
    case json_string:
        return std::string(built->u.string.ptr, built->u.string.length) ==
                       std::string(parsed->u.string.ptr, parsed->u.string.length)
                   ? ::testing::AssertionSuccess()
                   : differs("string");
    case json_array:
        if (built->u.array.length != parsed->u.array.length)
            return differs("array length");
        for (unsigned i = 0; i < built->u.array.length; ++i) {
            ::testing::AssertionResult child = same_tree(built->u.array.values[i], parsed->u.array.values[i]);
            if (!child)
                return child;
        }
        return ::testing::AssertionSuccess();
    case json_object:
        if (built->u.object.length != parsed->u.object.length)
            return differs("object length");
        for (unsigned i = 0; i < built->u.object.length; ++i) {
            const json_object_entry &a = built->u.object.values[i];
            const json_object_entry &b = parsed->u.object.values[i];
            if (std::string(a.name, a.name_length) != std::string(b.name, b.name_length))
                return differs("member name");
            ::testing::AssertionResult child = same_tree(a.value, b.value);
            if (!child)
                return child;
        }
        return ::testing::AssertionSuccess();
    default:
        return ::testing::AssertionSuccess();
    }
}

// The numbers of the text, strings skipped, in document order.
std::vector<std::string> number_tokens(const std::string &text)
{
    std::vector<std::string> tokens;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
        } else if (std::isdigit(static_cast<unsigned char>(text[i])) ||
                   (text[i] == '-' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            const size_t end = std::min(text.find_first_not_of("0123456789+-.e", i), text.size());
            tokens.push_back(text.substr(i, end - i));
            i = end;
        } else {
            ++i;
        }
    }
    return tokens;
}

void collect_numbers(const json_value *value, std::vector<const json_value *> &numbers)
{
    if (value->type == json_integer || value->type == json_double)
        numbers.push_back(value);
    for (unsigned i = 0; value->type == json_array && i < value->u.array.length; ++i)
        collect_numbers(value->u.array.values[i], numbers);
    for (unsigned i = 0; value->type == json_object && i < value->u.object.length; ++i)
        collect_numbers(value->u.object.values[i].value, numbers);
}

// Every number of the tree has its token in the text, and each double's
// reads back (strtod) bit for bit. json_parse would not do: it reads some
// doubles an ulp or two off.
::testing::AssertionResult numbers_read_back_exactly(const json_value *tree, const std::string &text)
{
    std::vector<const json_value *> numbers;
    collect_numbers(tree, numbers);
    const std::vector<std::string> tokens = number_tokens(text);
    if (tokens.size() != numbers.size())
        return ::testing::AssertionFailure() << numbers.size() << " numbers, " << tokens.size() << " tokens";
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i]->type == json_integer) {
            if (tokens[i] != std::to_string(numbers[i]->u.integer))
                return ::testing::AssertionFailure() << "integer written as " << tokens[i];
            continue;
        }
        const double written = numbers[i]->u.dbl;
        const double read = std::strtod(tokens[i].c_str(), nullptr);
        if (std::memcmp(&written, &read, sizeof read) != 0 || tokens[i].find_first_of(".e") == std::string::npos)
            return ::testing::AssertionFailure() << "double " << written << " written as " << tokens[i];
    }
    return ::testing::AssertionSuccess();
}

// Valid JSON holds no byte below 0x20 but the line breaks and tabs around values.
bool only_whitespace_controls(const std::string &text)
{
    for (const char byte : text) {
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\n' && byte != '\r' && byte != '\t')
            return false;
    }
    return true;
}

std::string describe(json_text_format format)
{
    return "layout " + std::to_string(format.layout) + " bits " + std::to_string(format.format_bits) +
           " width " + std::to_string(format.indent_width);
}

void check_tree_in_format(json_value *tree, json_text_format format)
{
    SCOPED_TRACE(describe(format));
    const Written written = measure_and_write(tree, format);
    const size_t line_breaks = static_cast<size_t>(std::count(written.text.begin(), written.text.end(), '\n'));
    const bool indented = format.layout == json_layout_indented;
    const size_t width = indented ? static_cast<size_t>(format.indent_width) : 0;
    const bool exact = (format.format_bits & json_fmt_exact_doubles) != 0;
    if (exact) {
        EXPECT_EQ(written.measure, written.text.size() + 1);
        EXPECT_TRUE(numbers_read_back_exactly(tree, written.text)) << written.text;
    } else {
        EXPECT_EQ(written.measure, written.text.size() + 1 + 2 * doubles_with_point(tree) + width * line_breaks);
    }
    if (format.format_bits & json_fmt_valid_json) {
        EXPECT_TRUE(only_whitespace_controls(written.text)) << written.text;
    }
    if (!indented) {
        EXPECT_EQ(line_breaks, 0u);
    }

    json_value *parsed = json_parse(written.text.data(), written.text.size());
    ASSERT_NE(parsed, nullptr) << written.text;
    EXPECT_TRUE(same_tree(tree, parsed)) << written.text;
    json_value_free(parsed);

    EXPECT_TRUE(all_walk_indexes_zero(tree));
    const Written again = measure_and_write(tree, format);
    EXPECT_EQ(again.measure, written.measure);
    EXPECT_EQ(again.text, written.text);
}

class TextProperties : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TextProperties, HoldForRandomTreesAndFormats)
{
    TreeMaker maker(GetParam());
    for (int i = 0; i < trees_per_seed && !HasFatalFailure(); ++i) {
        Tree tree(maker.make(0));
        for (int f = 0; f < formats_per_tree; ++f)
            check_tree_in_format(tree.get(), maker.random_format());
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, TextProperties, ::testing::Values(1u, 20261222u, 0xC0FFEEu));

#if VANDREL_TEXT_SLOW_RUN
const int random_doubles = 5000;
#else
const int random_doubles = 100000;
#endif

// Any bit pattern, infinities, NaNs and subnormals included: the text is
// printf's "%g" in the C locale, with ".0" where it has no point or exponent.
TEST(TextDoubles, MatchPrintfGForRandomBitPatterns)
{
    std::mt19937_64 random(7);
    for (int i = 0; i < random_doubles; ++i) {
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        const std::string printed = printed_g(value);
        const bool complete = text_holds_point_comma_or_e(printed);
        Tree tree(json_double_new(value));
        const Written written = measure_and_write(tree.get(), format_of(json_layout_compact, 0, 0));
        ASSERT_EQ(written.text, complete ? printed : printed + ".0") << "bits " << bits;
        ASSERT_EQ(written.measure, printed.size() + 3) << "bits " << bits;
    }
}

} // namespace
