/* What json-parser 1.1.0 gets wrong and the loader passes on unchanged, as
 * the README's "Known limits" lists it. These pin today's behaviour: when an
 * upgrade of the parser mends one, its test fails here, and the README and
 * the test follow the new behaviour. */
#include "JsonData.h"
#include "log-capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/* The record a document that must load fills. */
struct Loaded {
    explicit Loaded(const std::string &text)
    {
        result = record.parseJsonContents(text.data(), static_cast<uint32_t>(text.size()));
    }
    JsonData record;
    int32_t result;
};

TEST(KnownLimits, IntegerBeyond64BitsAfterAFractionIsTenTimesTooSmall)
{
    Loaded alone(R"({"big":12345678901234567890})");
    EXPECT_STREQ(alone.record.GetString("big"), "12345678901234567168");
    Loaded afterFraction(R"({"d":1.5,"big":12345678901234567890})");
    EXPECT_STREQ(afterFraction.record.GetString("big"), "1234567890123456768");
}

TEST(KnownLimits, SurrogatePairsBeyondTheFirstSupplementaryPlaneLoseABit)
{
    // U+20000 and U+10FFFF would be F0 A0 80 80 and F4 8F BF BF.
    Loaded pairs(R"({"u20000":"\uD840\uDC00","u10FFFF":"\uDBFF\uDFFF","u10000":"\uD800\uDC00"})");
    EXPECT_STREQ(pairs.record.GetString("u20000"), "\xF0\x90\x80\x80");
    EXPECT_STREQ(pairs.record.GetString("u10FFFF"), "\xF3\xBF\xBF\xBF");
    EXPECT_STREQ(pairs.record.GetString("u10000"), "\xF0\x90\x80\x80");
}

TEST(KnownLimits, TrailingCommasUnknownEscapesAndRawTabsAreAccepted)
{
    Loaded loose("{\"l\":[\"x\",],\"e\":\"\\x\",\"tab\":\"a\tb\",}");
    EXPECT_EQ(loose.result, 0);
    ASSERT_NE(loose.record.GetArray("l"), nullptr);
    EXPECT_EQ(*loose.record.GetArray("l"), std::vector<std::string>{"x"});
    EXPECT_STREQ(loose.record.GetString("e"), "x");
    EXPECT_STREQ(loose.record.GetString("tab"), "a\tb");
    EXPECT_TRUE(takeErrorLines().empty());
}

TEST(KnownLimits, ParseErrorsAlwaysGiveColumnZero)
{
    // The loader logs no reason; callers who parse for the builder read it.
    const std::string text = "[1,\n 2,\n   x]";
    json_settings settings{};
    char error[json_error_max] = "";
    EXPECT_EQ(json_parse_ex(&settings, text.data(), text.size(), error), nullptr);
    EXPECT_STREQ(error, "3:0: Unexpected x when seeking value");
}

} // namespace
