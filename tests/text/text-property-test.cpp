// Properties that hold for any tree and format, checked on random trees from
// fixed seeds: the measure's own rule, the exact buffer, a faithful re-parse,
// and a tree left as it was found.
#include "double-bits.h"
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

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
        const unsigned kind = depth == 0          ? 7 + below(2)
                              : depth < max_depth ? below(depth < 3 ? 12 : 9)
                                                  : below(7);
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
        const int layouts[] = {-1, json_layout_indented, json_layout_one_line, json_layout_compact,
                               3};
        return format_of(layouts[below(5)], static_cast<int>(below(0x100)),
                         static_cast<int>(below(5)));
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
        static const char pool[] =
            "abcxyz XYZ019/\b\t\n\f\r\"\\\x01\x0b\x1f\x7f\xc3\xa9\xe2\x82\xac\xff";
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

std::string describe(json_text_format format)
{
    return "layout " + std::to_string(format.layout) + " bits " +
           std::to_string(format.format_bits) + " width " + std::to_string(format.indent_width);
}

void check_tree_in_format(json_value *tree, json_text_format format)
{
    SCOPED_TRACE(describe(format));
    Written written;
    EXPECT_EQ(test_support::text_fault(tree, format, written, serialize_in_chunks), "")
        << written.text;
    ASSERT_TRUE(test_support::text_parses_back(tree));
    EXPECT_EQ(test_support::read_back_fault(tree, written.text, format), "") << written.text;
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
        const double value = test_support::double_of_bits(bits);
        const std::string printed = printed_g(value);
        const bool complete = text_holds_point_comma_or_e(printed);
        Tree tree(json_double_new(value));
        const Written written =
            expect_writers_agree(tree.get(), format_of(json_layout_compact, 0, 0));
        ASSERT_EQ(written.text, complete ? printed : printed + ".0") << "bits " << bits;
        ASSERT_EQ(written.measure, printed.size() + 3) << "bits " << bits;
    }
}

} // namespace
