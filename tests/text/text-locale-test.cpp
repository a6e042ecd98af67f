// Doubles keep their decimal point whatever the process's numeric locale.
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace {

class TextUnderDecimalCommaLocale : public ::testing::Test {
protected:
    // install-deps generates this locale: its absence is a failure, not a skip.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr); }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(TextUnderDecimalCommaLocale, DoublesKeepTheirPoint)
{
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 1.5);
    ASSERT_STREQ(printed, "1,5") << "the locale is not in force";

    Tree one_and_a_half(json_double_new(1.5));
    const Written root =
        expect_writers_agree(one_and_a_half.get(), format_of(json_layout_one_line, 0, 3));
    EXPECT_EQ(root.text, "1.5");
    EXPECT_EQ(root.measure, 6u);

    Tree array(array_of({json_double_new(-0.25), json_double_new(2), json_double_new(1234567)}));
    EXPECT_EQ(expect_writers_agree(array.get(), format_of(json_layout_compact, 0, 3)).text,
              "[-0.25,2.0,1.23457e+06]");
}

} // namespace
