// Exact text and exact measure for each layout and option bit.
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Holds the text writers to exact bytes and exact measures. Most cases are table rows that pair a
// tree builder with a format: one parameterised test builds the tree, runs it through
// expect_writers_agree and compares text and measure with the row. The tests after the tables
// generate input in loops and compare it with text put together here by simpler means, or probe
// small buffers, subtrees and repeated passes. The tables are filled during static initialisation
// in order of definition, so the formats, sample texts and bit constants they use must stay above
// them.
const json_text_format default_format = format_of(json_layout_one_line, 0, 3);

// [1, [true, null], []]
json_value *sample_array()
{
    return array_of(
        {json_integer_new(1), array_of({json_boolean_new(1), json_null_new()}), json_array_new(0)});
}

// {a: -12, b: the six bytes x"y\z and a line feed, c: 2.0, d: {}}
json_value *sample_object()
{
    return object_of({{"a", json_integer_new(-12)},
                      {"b", string_of("x\"y\\z\n")},
                      {"c", json_double_new(2)},
                      {"d", json_object_new(0)}});
}

// {k: [1, {m: []}]}
json_value *nested_object()
{
    return object_of(
        {{"k", array_of({json_integer_new(1), object_of({{"m", json_array_new(0)}})})}});
}

// A value of type json_none, which writes nothing.
json_value *none_value()
{
    // The null node is only a carrier: once its type is overwritten, no branch for a known kind of
    // value applies to it. The separators around it are still written, so in an array before 1 it
    // gives "[ , 1 ]".
    json_value *value = json_null_new();
    value->type = json_none;
    return value;
}

std::string joined(std::initializer_list<const char *> lines, const char *line_break)
{
    std::string text;
    for (const char *line : lines) {
        // The break goes between lines, so the last line gets none. The test looks at the text so
        // far, not at the position, so an empty first line would lose its break; lists given here
        // must start with a non-empty line.
        if (!text.empty())
            text += line_break;
        text += line;
    }
    return text;
}

// One row of a table: a tree, a format and what the writers must make of them. The tree is held as
// a function, so it is built inside the running test and each test gets a fresh one.
struct Golden {
    const char *name;
    std::function<json_value *()> make;
    json_text_format format;
    std::string text;
    // What the measure must return, not simply the text's size: it counts the terminating NUL and,
    // without json_fmt_exact_doubles, some spare bytes for doubles and for indentation.
    size_t measure;
};

// googletest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the same namespace as Golden. Without it a failing row would be shown as raw bytes instead of
// by its name.
void PrintTo(const Golden &golden, std::ostream *out)
{
    *out << golden.name;
}

class TextGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(TextGolden, WritesTheTextAndMeasuresIt)
{
    // The reference is to the copy of the row that googletest keeps, so nothing is copied here;
    // make() then builds the tree anew for this test.
    const Golden &golden = GetParam();
    Tree tree(golden.make());
    const Written written = expect_writers_agree(tree.get(), golden.format);
    EXPECT_EQ(written.text, golden.text);
    EXPECT_EQ(written.measure, golden.measure);
}

// Shared by two rows, which shows that the bits meant for one line change nothing in the indented
// layout. It has 49 bytes, 7 line breaks among them.
const std::string sample_indented_3 =
    joined({"[", "   1,", "   [", "      true,", "      null", "   ],", "   []", "]"}, "\n");

// In the indented layout the measure counts one spare indentation width for each line break. With
// width 3 the sample array has 49 bytes, a NUL and 7 breaks, so 49 + 1 + 7 * 3 = 71; with width 0
// the spare vanishes and 25 + 1 = 26 remains. Width counts characters of either kind, so width 2
// with tabs puts two tabs at each level. Layout numbers outside the known ones must behave as one
// line, and a negative width as 0.
const std::vector<Golden> layout_goldens = {
    {"default", sample_array, default_format, "[ 1, [ true, null ], [] ]", 26},
    {"one_line_tight_brackets", sample_array,
     format_of(json_layout_one_line, json_fmt_tight_brackets, 3), "[1, [true, null], []]", 22},
    {"one_line_tight_brackets_commas", sample_array,
     format_of(json_layout_one_line, json_fmt_tight_brackets | json_fmt_tight_commas, 3),
     "[1,[true,null],[]]", 19},
    {"one_line_tight_commas", sample_array,
     format_of(json_layout_one_line, json_fmt_tight_commas, 3), "[ 1,[ true,null ],[] ]", 23},
    {"one_line_ignores_break_and_tab_bits", sample_array,
     format_of(json_layout_one_line, json_fmt_crlf_breaks | json_fmt_tab_indent | 0x01 | 0x100, 3),
     "[ 1, [ true, null ], [] ]", 26},
    {"layout_3_is_one_line", sample_array, format_of(3, 0, 3), "[ 1, [ true, null ], [] ]", 26},
    {"layout_minus_1_is_one_line", sample_array, format_of(-1, 0, 3), "[ 1, [ true, null ], [] ]",
     26},
    {"compact_no_bits", sample_array, format_of(json_layout_compact, 0, 3), "[1,[true,null],[]]",
     19},
    {"compact_every_bit", sample_array, format_of(json_layout_compact, 0x1ff, 3),
     "[1,[true,null],[]]", 19},
    {"indented_width_0", sample_array, format_of(json_layout_indented, 0, 0),
     joined({"[", "1,", "[", "true,", "null", "],", "[]", "]"}, "\n"), 26},
    {"indented_width_3", sample_array, format_of(json_layout_indented, 0, 3), sample_indented_3,
     71},
    {"indented_ignores_one_line_bits", sample_array,
     format_of(json_layout_indented, json_fmt_tight_brackets | json_fmt_tight_commas | 0x01 | 0x100,
               3),
     sample_indented_3, 71},
    {"indented_crlf_tabs_width_2", sample_array,
     format_of(json_layout_indented, json_fmt_crlf_breaks | json_fmt_tab_indent, 2),
     joined({"[", "\t\t1,", "\t\t[", "\t\t\t\ttrue,", "\t\t\t\tnull", "\t\t],", "\t\t[]", "]"},
            "\r\n"),
     63},
    {"indented_negative_width_as_0", sample_array, format_of(json_layout_indented, 0, -4),
     joined({"[", "1,", "[", "true,", "null", "],", "[]", "]"}, "\n"), 26},
    {"object_default", sample_object, default_format,
     R"({ "a": -12, "b": "x\"y\\z\n", "c": 2.0, "d": {} })", 50},
    {"object_tight_colons", sample_object,
     format_of(json_layout_one_line, json_fmt_tight_colons, 3),
     R"({ "a":-12, "b":"x\"y\\z\n", "c":2.0, "d":{} })", 46},
    {"object_compact", sample_object, format_of(json_layout_compact, 0, 3),
     R"({"a":-12,"b":"x\"y\\z\n","c":2.0,"d":{}})", 41},
    {"object_indented_width_3", sample_object, format_of(json_layout_indented, 0, 3),
     joined({"{", R"(   "a": -12,)", R"(   "b": "x\"y\\z\n",)", R"(   "c": 2.0,)", R"(   "d": {})",
             "}"},
            "\n"),
     77},
    {"object_indented_crlf_tabs_tight_colons_width_1", sample_object,
     format_of(json_layout_indented,
               json_fmt_crlf_breaks | json_fmt_tab_indent | json_fmt_tight_colons, 1),
     joined({"{", "\t\"a\":-12,", R"(	"b":"x\"y\\z\n",)", "\t\"c\":2.0,", "\t\"d\":{}", "}"},
            "\r\n"),
     60},
    {"nested_default", nested_object, default_format, R"({ "k": [ 1, { "m": [] } ] })", 28},
    {"nested_indented_width_2", nested_object, format_of(json_layout_indented, 0, 2),
     joined({"{", R"(  "k": [)", "    1,", "    {", R"(      "m": [])", "    }", "  ]", "}"}, "\n"),
     64},
};
// The row's name becomes the test's name, so within one table names must be unique and made of
// letters, digits and underscores only; googletest rejects others. The prefix keeps the three
// tables apart.
INSTANTIATE_TEST_SUITE_P(Layouts, TextGolden, ::testing::ValuesIn(layout_goldens),
                         [](const auto &golden) { return std::string(golden.param.name); });

// Makes a row in the default format. For a double the measure allows two bytes for an added ".0"
// and leaves them spare when the text has no need of it: "1.5" measures 3 + 1 + 2 = 6, while "2.0"
// uses them and measures 3 + 1 = 4. Infinities and NaN take the ".0" too, so "inf.0" measures 6.
Golden root(const char *name, std::function<json_value *()> make, std::string text, size_t measure)
{
    return Golden{name, std::move(make), default_format, std::move(text), measure};
}

// One case a line: clang-format breaks a call whose lambda is not its last argument.
// clang-format off
const std::vector<Golden> scalar_goldens = {
    root("integer_0", [] { return json_integer_new(0); }, "0", 2),
    root("integer_minus_12", [] { return json_integer_new(-12); }, "-12", 4),
    root("integer_uint32_max", [] { return json_integer_new(4294967295); }, "4294967295", 11),
    root("integer_above_uint32", [] { return json_integer_new(4294967296); }, "4294967296", 11),
    root("integer_minus_above_uint32", [] { return json_integer_new(-10000000000); }, "-10000000000",
         13),
    root("integer_zeros_between_nine_digit_groups", [] { return json_integer_new(1000000000000000007); },
         "1000000000000000007", 20),
    root("integer_max", [] { return json_integer_new(INT64_MAX); }, "9223372036854775807", 20),
    root("integer_min", [] { return json_integer_new(INT64_MIN); }, "-9223372036854775808", 21),
    root("double_1_5", [] { return json_double_new(1.5); }, "1.5", 6),
    root("double_100000", [] { return json_double_new(100000); }, "100000.0", 9),
    root("double_1000000", [] { return json_double_new(1000000); }, "1e+06", 8),
    root("double_pi", [] { return json_double_new(3.14159265); }, "3.14159", 10),
    root("double_123456789", [] { return json_double_new(123456789); }, "1.23457e+08", 14),
    root("double_2", [] { return json_double_new(2); }, "2.0", 4),
    root("double_negative_zero", [] { return json_double_new(-0.0); }, "-0.0", 5),
    root("double_0_0001", [] { return json_double_new(0.0001); }, "0.0001", 9),
    root("double_0_00001", [] { return json_double_new(0.00001); }, "1e-05", 8),
    root("double_infinity", [] { return json_double_new(INFINITY); }, "inf.0", 6),
    root("double_minus_infinity", [] { return json_double_new(-INFINITY); }, "-inf.0", 7),
    root("double_nan", [] { return json_double_new(std::numeric_limits<double>::quiet_NaN()); },
         "nan.0", 6),
    root("doubles_in_array", [] { return array_of({json_double_new(1.5), json_double_new(2)}); },
         "[ 1.5, 2.0 ]", 15),
    root("true", [] { return json_boolean_new(1); }, "true", 5),
    root("boolean_2_is_true", [] { return json_boolean_new(2); }, "true", 5),
    root("false", [] { return json_boolean_new(0); }, "false", 6),
    root("null", json_null_new, "null", 5),
    root("none_writes_nothing", none_value, "", 1),
    root("none_in_array_keeps_its_comma", [] { return array_of({none_value(), json_integer_new(1)}); },
         "[ , 1 ]", 8),
    root("none_as_member", [] { return object_of({{"x", none_value()}}); }, R"({ "x":  })", 10),
    root("empty_string", [] { return string_of(""); }, R"("")", 3),
    root("every_escape", [] { return string_of("\b\t\n\f\r\"\\"); }, R"("\b\t\n\f\r\"\\")", 17),
    root("bytes_copied_unchanged", [] { return string_of("\x01\x0b\x1f\x7f/\xc3\xa9"); },
         "\"\x01\x0b\x1f\x7f/\xc3\xa9\"", 10),
    root("escape_after_a_long_run", [] { return string_of("abcdefghijklmnopqrstuvwxyz\"0123456789\\"); },
         R"("abcdefghijklmnopqrstuvwxyz\"0123456789\\")", 43),
    root("escaped_member_name", [] { return object_of({{"q\"\n", json_integer_new(1)}}); },
         R"({ "q\"\n": 1 })", 15),
    root("empty_member_name", [] { return object_of({{"", json_null_new()}}); }, R"({ "": null })", 13),
    root("empty_array", [] { return json_array_new(0); }, "[]", 3),
    root("empty_object", [] { return json_object_new(0); }, "{}", 3),
    Golden{"empty_array_indented", [] { return json_array_new(0); },
           format_of(json_layout_indented, 0, 3), "[]", 3},
    Golden{"empty_containers_nested_indented",
           [] { return array_of({json_array_new(0), json_object_new(0)}); },
           format_of(json_layout_indented, 0, 2), "[\n  [],\n  {}\n]", 21},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Values, TextGolden, ::testing::ValuesIn(scalar_goldens),
                         [](const auto &golden) { return std::string(golden.param.name); });

// [52.520008, 1703426400.123, 2, -0, 1e16, 5e-324, 0.0001]
json_value *sample_doubles()
{
    // Each value shows a different effect: 52.520008 and 1703426400.123 lose digits when cut to
    // six, 2 needs ".0" added, -0 must keep its sign, 1e16 gets an exponent and so no ".0", and
    // 5e-324 is the smallest positive double, which six digits turn into 4.94066e-324.
    return array_of({json_double_new(52.520008), json_double_new(1703426400.123),
                     json_double_new(2), json_double_new(-0.0), json_double_new(1e16),
                     json_double_new(5e-324), json_double_new(0.0001)});
}

// [inf, -inf, nan, 1.5]
json_value *non_finite_doubles()
{
    // The finite 1.5 at the end shows that turning its neighbours into null leaves it alone. It is
    // also the only element with spare bytes in the measure, hence the 2 * 1 in the rows that lack
    // the exact bit.
    return array_of({json_double_new(INFINITY), json_double_new(-INFINITY),
                     json_double_new(std::numeric_limits<double>::quiet_NaN()),
                     json_double_new(1.5)});
}

// {"\x01": "a", bell, "b", NUL, "c", 0x1f, DEL, tab, quote}
json_value *control_bytes()
{
    // The literal is split after \x07 because the b would otherwise be read as a further hex
    // digit. The length 9 is given because the string holds a NUL, at which a plain C string would
    // end.
    return object_of({{"\x01", string_of(std::string("a\x07"
                                                     "b\0c\x1f\x7f\t\"",
                                                     9))}});
}

// This bit changes the measure as well as the digits: the spare bytes for doubles and for
// indentation both go, so the measure is the text's size plus one.
const int exact = json_fmt_exact_doubles;
const int valid = json_fmt_valid_json;

// Measures are written as text size, plus 1 for the NUL, plus 2 for each double that gets no ".0".
// In the first row five of the seven doubles are like that, as 2.0 and -0.0 use their two bytes,
// so 62 + 1 + 2 * 5 = 73. The byte 0x7f stands in an ordinary literal between two raw ones, since
// raw literals take no escapes; it stays unescaped even with the valid bit.
const std::vector<Golden> bit_goldens = {
    {"doubles_default", sample_doubles, default_format,
     "[ 52.52, 1.70343e+09, 2.0, -0.0, 1e+16, 4.94066e-324, 0.0001 ]", 62 + 1 + 2 * 5},
    {"doubles_exact_compact", sample_doubles, format_of(json_layout_compact, exact, 3),
     "[52.520008,1703426400.123,2.0,-0.0,1e+16,5e-324,0.0001]", 55 + 1},
    {"doubles_exact_one_line", sample_doubles, format_of(json_layout_one_line, exact, 3),
     "[ 52.520008, 1703426400.123, 2.0, -0.0, 1e+16, 5e-324, 0.0001 ]", 63 + 1},
    {"doubles_exact_indented_counts_no_slack", sample_doubles,
     format_of(json_layout_indented, exact, 3),
     joined({"[", "   52.520008,", "   1703426400.123,", "   2.0,", "   -0.0,", "   1e+16,",
             "   5e-324,", "   0.0001", "]"},
            "\n"),
     84 + 1},
    {"doubles_exact_indented_crlf_tabs", sample_doubles,
     format_of(json_layout_indented, exact | json_fmt_crlf_breaks | json_fmt_tab_indent, 1),
     joined({"[", "\t52.520008,", "\t1703426400.123,", "\t2.0,", "\t-0.0,", "\t1e+16,", "\t5e-324,",
             "\t0.0001", "]"},
            "\r\n"),
     78 + 1},
    {"doubles_valid_keep_six_digits", sample_doubles, format_of(json_layout_compact, valid, 3),
     "[52.52,1.70343e+09,2.0,-0.0,1e+16,4.94066e-324,0.0001]", 54 + 1 + 2 * 5},
    {"non_finite_default", non_finite_doubles, format_of(json_layout_compact, 0, 3),
     "[inf.0,-inf.0,nan.0,1.5]", 24 + 1 + 2 * 1},
    {"non_finite_exact", non_finite_doubles, format_of(json_layout_compact, exact, 3),
     "[inf.0,-inf.0,nan.0,1.5]", 24 + 1},
    {"non_finite_valid_are_null", non_finite_doubles, format_of(json_layout_compact, valid, 3),
     "[null,null,null,1.5]", 20 + 1 + 2 * 1},
    {"non_finite_exact_valid", non_finite_doubles,
     format_of(json_layout_one_line, exact | valid, 3), "[ null, null, null, 1.5 ]", 25 + 1},
    {"control_bytes_default", control_bytes, format_of(json_layout_compact, 0, 3),
     std::string("{\"\x01\":\"a\x07"
                 "b\0c\x1f\x7f\\t\\\"\"}",
                 19),
     19 + 1},
    {"control_bytes_valid", control_bytes, format_of(json_layout_compact, valid, 3),
     R"({"\u0001":"a\u0007b\u0000c\u001f)"
     "\x7f"
     R"(\t\""})",
     39 + 1},
    {"control_bytes_valid_exact_every_layout_bit", control_bytes,
     format_of(json_layout_one_line, 0x1ff & ~json_fmt_tight_colons, 3),
     R"({"\u0001": "a\u0007b\u0000c\u001f)"
     "\x7f"
     R"(\t\""})",
     40 + 1},
};
INSTANTIATE_TEST_SUITE_P(Bits, TextGolden, ::testing::ValuesIn(bit_goldens),
                         [](const auto &golden) { return std::string(golden.param.name); });

TEST(TextEdges, NullValueMeasuresOneAndWritesTheNulAlone)
{
    // The second x is a guard: it must survive, which proves that a null value writes one byte and
    // no more.
    char buffer[2] = {'x', 'x'};
    EXPECT_EQ(json_measure(nullptr), 1u);
    json_serialize(buffer, nullptr);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
}

TEST(TextEdges, NulInsideAStringIsCopied)
{
    Tree tree(string_of(std::string("a\0b", 3)));
    // Two quotes, three bytes and the NUL make 6. The check is fatal because the buffer below has
    // a fixed size and a larger measure would mean writing past it.
    ASSERT_EQ(json_measure(tree.get()), 6u);
    // One byte more than the measure, so that the x left in the last place shows where writing
    // stopped.
    char buffer[7];
    std::memset(buffer, 'x', sizeof buffer);
    json_serialize(buffer, tree.get());
    // Both strings are built with a length, because the one inside the text and the terminator are
    // both NULs and a C string comparison would stop at the first.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("\"a\0b\"\0x", 7));
}

// The expected form of a string's content, worked out one byte at a time so that it shares nothing
// with the block-wise scan it is compared with. The quotes around it are left to the caller.
std::string escaped(const std::string &bytes, bool valid_json)
{
    std::string text;
    for (const char byte : bytes) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for less
        // than 0x20, so the comparison is made on the unsigned value.
        const unsigned char value = static_cast<unsigned char>(byte);
        if (valid_json && value < 0x20 &&
            std::string("\b\t\n\f\r").find(byte) == std::string::npos) {
            // The escape takes six characters and a NUL, so 8 bytes are enough.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", value);
            text += escape;
            continue;
        }
        switch (byte) {
        case '\b':
            text += "\\b";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\r':
            text += "\\r";
            break;
        case '"':
            text += "\\\"";
            break;
        case '\\':
            text += "\\\\";
            break;
        // Everything else is copied, including 0x7f, the slash and the bytes of UTF-8 sequences;
        // without valid JSON so are the control bytes that have no short escape.
        default:
            text += byte;
        }
    }
    return text;
}

// Strings are scanned several bytes at a time, in words and in blocks of 16
// or two words, two blocks at a time while more than two are left: every
// byte value, alone or twice, at every place of strings long enough to span
// a few such steps, and around two blocks, with and without valid JSON; and
// the bytes on either side of each escaped range at every place of strings
// that take two blocks at a time, then one, then the last.
TEST(TextEdges, EveryByteIsEscapedOrCopiedAtEveryPlace)
{
    // Held as int so that the loop can reach 256 and end, and so that a failure message prints a
    // number and not a raw character.
    std::vector<int> every_byte;
    for (int byte = 0; byte < 256; ++byte)
        every_byte.push_back(byte);
    const std::vector<int> edge_bytes = {0x00, 0x07, 0x08, 0x0b, 0x0d, 0x0e, 0x1f, 0x20, 0x21,
                                         '"',  0x23, 0x5b, '\\', 0x5d, 0x7f, 0x80, 0xff};
    struct Group {
        size_t shortest;
        size_t longest;
        // A reference, so the two vectors above must outlive the groups.
        const std::vector<int> &bytes;
    };
    // Each length costs 6 cases for each byte and place: two modes and three choices of the second
    // place. Length 19 with 256 bytes makes 29184 cases, while length 66 with the 17 edge bytes
    // makes 6732.
    const Group groups[] = {
        {1, 19, every_byte}, {31, 34, every_byte}, {41, 50, edge_bytes}, {63, 66, edge_bytes}};
    for (const Group &group : groups) {
        for (size_t length = group.shortest; length <= group.longest; ++length) {
            for (const int byte : group.bytes) {
                for (const bool valid_json : {false, true}) {
                    for (size_t place = 0; place < length; ++place) {
                        // The first choice is the place itself, so the byte stands alone; the
                        // others pair it with the last byte and with its neighbour. The remainder
                        // wraps round: in length 19, place 18 has its neighbour at place 0.
                        for (const size_t second : {place, length - 1, (place + 1) % length}) {
                            std::string bytes(length, 'a');
                            bytes[place] = static_cast<char>(byte);
                            bytes[second] = static_cast<char>(byte);
                            // The same bytes serve as member name and as value, so both ways into
                            // the string writer are checked at once.
                            Tree tree(object_of({{bytes, string_of(bytes)}}));
                            const json_text_format format = format_of(
                                json_layout_compact, valid_json ? json_fmt_valid_json : 0, 0);
                            const Written written = expect_writers_agree(tree.get(), format);
                            const std::string text = escaped(bytes, valid_json);
                            const std::string expected = "{\"" + text + "\":\"" + text + "\"}";
                            ASSERT_EQ(written.text, expected)
                                << "byte " << byte << " at " << place << " and " << second << " of "
                                << length << (valid_json ? ", valid JSON" : "");
                            ASSERT_EQ(written.measure, expected.size() + 1)
                                << "byte " << byte << " at " << place << " and " << second << " of "
                                << length << (valid_json ? ", valid JSON" : "");
                        }
                    }
                }
            }
        }
    }
}

// Strings far longer than a block with an escape in every byte, or every
// few: the measure adds up what blocks of them add without losing count.
TEST(TextEdges, LongStringsOfEscapesMeasureWhatIsWritten)
{
    struct Case {
        std::string bytes;
        bool valid_json;
    };
    // 70000 is a whole number of 16-byte blocks, 4375 of them, so the extra 13 leave a tail that
    // fills no block. With six characters for each byte the content grows to 420078.
    const size_t length = 70000 + 13;
    // In the last case the escapes start after 23337 plain bytes, which is 9 bytes into a block of
    // 16, so one block holds both kinds.
    const Case cases[] = {
        {std::string(length, '"'), false},
        {std::string(length, '\\'), true},
        {std::string(length, '\x01'), true},
        {std::string(length, '\n'), true},
        {std::string(length / 3, 'a') + std::string(length / 3, '\x1f'), true},
    };
    for (const Case &test : cases) {
        Tree tree(array_of({string_of(test.bytes)}));
        const json_text_format format =
            format_of(json_layout_compact, test.valid_json ? json_fmt_valid_json : 0, 0);
        const Written written = expect_writers_agree(tree.get(), format);
        const std::string expected = "[\"" + escaped(test.bytes, test.valid_json) + "\"]";
        // The last byte differs in each case and so tells which one failed.
        EXPECT_EQ(written.measure, expected.size() + 1) << int(test.bytes.back());
        // Compared inside EXPECT_TRUE so that a failure does not print two texts of hundreds of
        // kilobytes.
        EXPECT_TRUE(written.text == expected) << int(test.bytes.back());
    }
}

// Digits are counted from the bit length and written from 32-bit parts,
// eight at a time from the end: every count from 1 to 19, at its edges, at
// the edges of the 32-bit part before and after each split of eight, digits
// of every kind in each place, both signs, each after a comma and each
// before one: on 64-bit machines the outlets with room past their limit
// take whole words past the digits, which what follows must overwrite.
TEST(TextEdges, IntegersAtEveryDigitCountEdge)
{
    std::vector<json_int_t> edges;
    for (json_int_t power = 1;; power *= 10) {
        edges.push_back(power);
        // Tested before the next multiplication, as signed overflow is undefined. The last power
        // stored is 10^18, the smallest number of 19 digits.
        if (power > INT64_MAX / 10)
            break;
    }
    const json_int_t two_to_32 = json_int_t{1} << 32;
    edges.push_back(two_to_32);
    // Divided by 10^8 this leaves exactly 2^32, and the value one below it leaves 2^32 - 1, so the
    // part before the last eight digits just passes or just fits 32 bits.
    edges.push_back(two_to_32 * 100000000);
    std::vector<json_int_t> values;
    for (const json_int_t edge : edges) {
        // Around 100 this gives 99, 100 and 101, so both digit counts at the edge are met. The
        // edge 1 supplies 0.
        for (const json_int_t value : {edge - 1, edge, edge + 1}) {
            values.push_back(value);
            values.push_back(-value);
        }
    }
    json_int_t digits = 0; // 1, 12, ... 1234567890123456789
    for (int count = 1; count <= 19; ++count) {
        // The tenth digit is 0, and the nineteenth step gives 1234567890123456789, which still
        // fits in 64 bits; a twentieth would overflow.
        digits = digits * 10 + count % 10;
        values.push_back(-digits);
    }
    values.push_back(INT64_MAX);
    // INT64_MIN has to be listed by itself: no positive value of the type can be negated to reach
    // it.
    values.push_back(INT64_MIN);
    values.push_back(INT64_MIN + 1);
    for (const json_int_t value : values) {
        Tree tree(array_of({json_integer_new(7), json_integer_new(value), json_integer_new(8)}));
        const Written written =
            expect_writers_agree(tree.get(), format_of(json_layout_compact, 0, 0));
        const std::string expected = "[7," + std::to_string(value) + ",8]";
        ASSERT_EQ(written.text, expected) << value;
        ASSERT_EQ(written.measure, expected.size() + 1) << value;
    }
}

// Runs of indentation are put down several bytes at a time: every run from
// 0 to 3 x 13 characters, of spaces and of tabs.
TEST(TextEdges, IndentationRunsOfEveryLength)
{
    // Three arrays deep, so the runs are one, two and three widths long, and the deepest line at
    // width 13 starts with 39 characters.
    Tree tree(array_of({array_of({array_of({json_integer_new(7)})})}));
    for (const bool tabs : {false, true}) {
        for (int width = 0; width <= 13; ++width) {
            const auto indentation = [&](int level) {
                return std::string(static_cast<size_t>(level * width), tabs ? '\t' : ' ');
            };
            const std::string expected = "[\n" + indentation(1) + "[\n" + indentation(2) + "[\n" +
                                         indentation(3) + "7\n" + indentation(2) + "]\n" +
                                         indentation(1) + "]\n]";
            const Written written = expect_writers_agree(
                tree.get(), format_of(json_layout_indented, tabs ? json_fmt_tab_indent : 0, width));
            ASSERT_EQ(written.text, expected) << "width " << width << (tabs ? " tabs" : " spaces");
            // The text has six line breaks, and each adds one spare width to the measure. At width
            // 3 the text has 40 bytes and the measure is 40 + 1 + 18 = 59.
            ASSERT_EQ(written.measure, expected.size() + 1 + 6 * static_cast<size_t>(width));
        }
    }
}

TEST(TextEdges, DefaultFormatIsOneLineWidth3)
{
    Tree tree(sample_array());
    const size_t measure = json_measure(tree.get());
    // The buffer is exactly as long as the measure, which for this tree and layout has no spare
    // bytes, so the comparison below covers every byte including the NUL.
    std::string buffer(measure, 'x');
    json_serialize(&buffer[0], tree.get());
    EXPECT_EQ(measure, json_measure_ex(tree.get(), default_format));
    EXPECT_EQ(buffer, std::string("[ 1, [ true, null ], [] ]\0", 26));
}

// A value with a parent is written as a subtree: both passes stop after it.
TEST(TextEdges, ValueWithAParentIsWrittenAsASubtree)
{
    Tree tree(sample_array());
    json_value *inner = tree->u.array.values[1];
    // Without a parent the rest of the test would prove nothing about stopping at the subtree's
    // end, so this check is fatal.
    ASSERT_EQ(inner->parent, tree.get());
    const Written one_line = expect_writers_agree(inner, default_format);
    EXPECT_EQ(one_line.text, "[ true, null ]");
    EXPECT_EQ(one_line.measure, 15u);
    const Written indented = expect_writers_agree(inner, format_of(json_layout_indented, 0, 2));
    EXPECT_EQ(indented.text, "[\n  true,\n  null\n]");
    // The subtree's own bracket counts as level 0, whatever its depth in the tree: 18 bytes of
    // text, the NUL, and a spare width of 2 for each of three breaks.
    EXPECT_EQ(indented.measure, 18u + 1 + 3 * 2);
    const Written scalar = expect_writers_agree(inner->u.array.values[0], default_format);
    EXPECT_EQ(scalar.text, "true");
    EXPECT_EQ(scalar.measure, 5u);
    // Writing the subtree must leave walk_index at 0 both in the parent and in the subtree's root.
    // The last check then writes the whole tree, which goes through both nodes again.
    EXPECT_EQ(reinterpret_cast<json_build_node *>(tree.get())->walk_index, 0u);
    EXPECT_EQ(reinterpret_cast<json_build_node *>(inner)->walk_index, 0u);
    EXPECT_EQ(expect_writers_agree(tree.get(), default_format).text, "[ 1, [ true, null ], [] ]");
}

// Each round already runs all the writers, so the second starts from whatever they left in the
// nodes. A position not put back would change its text or its measure.
TEST(TextEdges, RepeatedPassesGiveTheSameFigureAndText)
{
    Tree tree(nested_object());
    const json_text_format format = format_of(json_layout_indented, 0, 2);
    const Written first = expect_writers_agree(tree.get(), format);
    const Written second = expect_writers_agree(tree.get(), format);
    EXPECT_EQ(first.measure, second.measure);
    EXPECT_EQ(first.text, second.text);
}

TEST(TextEdges, FlagConstants)
{
    // The values are pinned as plain numbers. Each is a single bit of its own, so flags can be
    // combined with a bitwise or.
    EXPECT_EQ(f_spaces_around_brackets, 1);
    EXPECT_EQ(f_spaces_after_commas, 2);
    EXPECT_EQ(f_spaces_after_colons, 4);
    EXPECT_EQ(f_tabs, 8);
}

} // namespace
