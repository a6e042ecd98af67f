// Sizes past 32 bits on a machine whose size_t has 32: a string whose escaped
// text alone is longer than SIZE_MAX, and indentation runs that add up past
// it. The texts are gigabytes long, so this runs only where size_t has 32 bits
// and no sanitizer or valgrind slows it down.
#include "json-builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool size_is_32_bits()
{
    return sizeof(size_t) == 4;
}

// A heap block of length bytes of 0x01, each of which valid JSON writes as
// \u0001: six bytes of text for one.
json_char *control_bytes(size_t length)
{
    json_char *const bytes = static_cast<json_char *>(std::malloc(length));
    if (bytes != nullptr)
        std::memset(bytes, 0x01, length);
    return bytes;
}

struct LongString {
    size_t length;
    bool as_member_name;
};

class LongStringMeasure : public testing::TestWithParam<LongString> {};

// The escaped text is summed apart from the total on 32 bits: a string of
// 715,827,883 such bytes wraps to 5.
TEST_P(LongStringMeasure, GivesSizeMaxWhenTheEscapedTextPassesIt)
{
    if (!size_is_32_bits())
        GTEST_SKIP() << "the sizes wrap only where size_t has 32 bits";
    const LongString param = GetParam();
    json_char *const bytes = control_bytes(param.length);
    ASSERT_NE(bytes, nullptr);
    json_value *tree;
    if (param.as_member_name) {
        tree = json_object_new(1);
        ASSERT_NE(json_object_push_nocopy(tree, param.length, bytes, json_null_new()), nullptr);
    } else {
        tree = json_string_new_nocopy(param.length, bytes);
    }
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(json_measure_ex(tree, {json_layout_compact, json_fmt_valid_json, 0}), SIZE_MAX);
    json_builder_free(tree);
}

INSTANTIATE_TEST_SUITE_P(Text, LongStringMeasure,
                         testing::Values(LongString{715827883, false}, LongString{720000000, false},
                                         LongString{715827883, true}),
                         [](const testing::TestParamInfo<LongString> &param_info) {
                             return (param_info.param.as_member_name ? "name_" : "string_") +
                                    std::to_string(param_info.param.length);
                         });

// What a counting callback saw: every byte, and where the first '1' stood.
struct Counted {
    uint64_t bytes = 0;
    uint64_t first_one = UINT64_MAX;
};

int count_bytes(void *context, const json_char *bytes, size_t length)
{
    Counted &counted = *static_cast<Counted *>(context);
    if (counted.first_one == UINT64_MAX) {
        const void *const one = std::memchr(bytes, '1', length);
        if (one != nullptr)
            counted.first_one =
                counted.bytes + static_cast<uint64_t>(static_cast<const json_char *>(one) - bytes);
    }
    counted.bytes += length;
    return 0;
}

// [[[[1]]]] at 2^30 indent characters a level: the innermost line holds
// 4 * 2^30 of them, past SIZE_MAX, and the lines before it 6 * 2^30.
TEST(TextSize, OnePassIndentationPastSizeMaxIsWrittenWhole)
{
    if (!size_is_32_bits())
        GTEST_SKIP() << "the sizes wrap only where size_t has 32 bits";
    json_value *const inner = json_array_new(1);
    json_array_push(inner, json_integer_new(1));
    json_value *tree = inner;
    for (int level = 0; level < 3; ++level) {
        json_value *const outer = json_array_new(1);
        json_array_push(outer, tree);
        tree = outer;
    }
    const uint64_t width = uint64_t{1} << 30;
    const json_text_format format = {json_layout_indented, 0, static_cast<int>(width)};
    EXPECT_EQ(json_measure_ex(tree, format), SIZE_MAX);
    Counted counted;
    ASSERT_EQ(json_serialize_to(tree, format, count_bytes, &counted), 0);
    // Four brackets and line breaks, then 1 + 2 + 3 + 4 levels of indentation.
    EXPECT_EQ(counted.first_one, 8 + 10 * width);
    // The digit, four line breaks and brackets, then 3 + 2 + 1 + 0 levels.
    EXPECT_EQ(counted.bytes, counted.first_one + 9 + 6 * width);
    json_builder_free(tree);
}

} // namespace
