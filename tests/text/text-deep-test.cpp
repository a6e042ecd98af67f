// Trees far deeper and wider than any stack could follow by recursion,
// measured and written on a thread with a small stack.
#include "small-stack.h"
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

namespace {

const size_t deep_levels = 1000000;
const size_t wide_members = 1000000;

// Recursion one frame per level would need hundreds of megabytes here.
void run_on_small_stack(const std::function<void()> &job)
{
    ASSERT_TRUE(test_support::run_on_small_stack(128 * 1024, job));
}

// levels nested arrays around the integer 7.
json_value *deep_array(size_t levels)
{
    json_value *root = json_array_new(1);
    json_value *innermost = root;
    for (size_t level = 1; level < levels; ++level)
        innermost = json_array_push(innermost, json_array_new(1));
    json_array_push(innermost, json_integer_new(7));
    return root;
}

std::string repeated(const char *piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

Written expect_writers_agree_on_small_stack(json_value *value, json_text_format format)
{
    Written written{};
    run_on_small_stack([&] { written = expect_writers_agree(value, format); });
    return written;
}

TEST(TextDeep, MillionLevelsOfArraysCompactAndOneLine)
{
    Tree tree(deep_array(deep_levels));
    const Written compact =
        expect_writers_agree_on_small_stack(tree.get(), format_of(json_layout_compact, 0, 3));
    EXPECT_EQ(compact.measure, 2 * deep_levels + 2);
    EXPECT_TRUE(compact.text == repeated("[", deep_levels) + "7" + repeated("]", deep_levels));

    const Written one_line =
        expect_writers_agree_on_small_stack(tree.get(), format_of(json_layout_one_line, 0, 3));
    EXPECT_EQ(one_line.measure, 4 * deep_levels + 2);
    EXPECT_TRUE(one_line.text == repeated("[ ", deep_levels) + "7" + repeated(" ]", deep_levels));
    EXPECT_EQ(reinterpret_cast<json_build_node *>(tree.get())->walk_index, 0u);
}

uint64_t saturated(uint64_t total)
{
    return total > SIZE_MAX ? SIZE_MAX : total;
}

// The indented text of n levels has n^2 indentation levels in all: its size
// passes 4 GiB, so on a 32-bit target the measure saturates.
TEST(TextDeep, IndentedMeasureOfMillionLevelsSaturatesAtSizeMax)
{
    Tree tree(deep_array(deep_levels));
    const uint64_t levels = deep_levels;
    const uint64_t width = 3;
    const uint64_t breaks = 2 * levels;
    const uint64_t exact = (2 * levels + 1 + 1) + breaks * (width + 1) + levels * levels * width;
    size_t measure = 0;
    run_on_small_stack(
        [&] { measure = json_measure_ex(tree.get(), format_of(json_layout_indented, 0, 3)); });
    EXPECT_EQ(measure, saturated(exact));
    run_on_small_stack([&] {
        measure = json_measure_ex(tree.get(), format_of(json_layout_indented, 0, INT_MAX));
    });
    EXPECT_EQ(measure, SIZE_MAX);
}

TEST(TextDeep, MillionMembersInOneObject)
{
    Tree tree(json_object_new(wide_members));
    std::string expected = "{";
    for (size_t i = 0; i < wide_members; ++i) {
        const std::string name = std::to_string(i);
        json_object_push_length(tree.get(), name.size(), name.data(),
                                json_integer_new(static_cast<json_int_t>(i)));
        expected += (i == 0 ? "\"" : ",\"") + name + "\":" + name;
    }
    expected += "}";
    const Written compact =
        expect_writers_agree_on_small_stack(tree.get(), format_of(json_layout_compact, 0, 3));
    EXPECT_EQ(compact.measure, expected.size() + 1);
    EXPECT_TRUE(compact.text == expected);

    // Indented, width 0, tight colons: a line break before each member and
    // one before the closing brace, nothing else.
    const Written indented = expect_writers_agree_on_small_stack(
        tree.get(), format_of(json_layout_indented, json_fmt_tight_colons, 0));
    EXPECT_EQ(indented.measure, expected.size() + wide_members + 2);
    EXPECT_EQ(indented.text.size(), expected.size() + wide_members + 1);
}

} // namespace
