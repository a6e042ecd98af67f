// Each case is a reduced input on which a fuzz harness found a fault.
#include "trees.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using test_support::parse_with_extension;

struct MergeCase {
    const char *name;
    const char *objectA;
    const char *objectB;
    const char *merged;
};

void PrintTo(const MergeCase &merge, std::ostream *out)
{
    *out << merge.name;
}

class MergeIntoParsedObject : public testing::TestWithParam<MergeCase> {};

// builder harness: a parsed empty object has no member vector, and the merge
// offset that null pointer (undefined behaviour, reported by UBSan).
TEST_P(MergeIntoParsedObject, KeepsEveryMemberOfBoth)
{
    json_value *objectA = parse_with_extension(GetParam().objectA);
    json_value *objectB = parse_with_extension(GetParam().objectB);
    ASSERT_NE(objectA, nullptr);
    ASSERT_NE(objectB, nullptr);

    ASSERT_EQ(json_object_merge(objectA, objectB), objectA);
    json_text_format compact{json_layout_compact, 0, 0};
    std::string text(json_measure_ex(objectA, compact), '\0');
    json_serialize_ex(&text[0], objectA, compact);
    EXPECT_STREQ(text.c_str(), GetParam().merged);
    json_builder_free(objectA);
}

INSTANTIATE_TEST_SUITE_P(
    FuzzFindings, MergeIntoParsedObject,
    testing::Values(MergeCase{"EmptyIntoEmpty", "{}", "{}", "{}"},
                    MergeCase{"MemberIntoEmpty", "{}", "{\"a\":1}", "{\"a\":1}"},
                    MergeCase{"EmptyIntoMember", "{\"a\":1}", "{}", "{\"a\":1}"}),
    [](const testing::TestParamInfo<MergeCase> &merge) { return merge.param.name; });

} // namespace
