// Finishing "%g" texts as JSON numbers: the scan reads two words at once, so
// every length up to and past 16 bytes, with the marks at every place.
#include "double-finish.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The rule, byte by byte.
std::string finished_by_rule(std::string text)
{
    const size_t comma = text.find(',');
    if (comma != std::string::npos) {
        text[comma] = '.';
        return text;
    }
    return text.find_first_of(".e") != std::string::npos ? text : text + ".0";
}

std::string finished(const std::string &text)
{
    char buffer[double_text_capacity + 2] = {};
    text.copy(buffer, text.size());
    // Bytes past the text are the formatter's scratch: marks there count for nothing.
    for (size_t i = text.size(); i < 2 * sizeof(uint64_t); ++i)
        buffer[i] = ",.e"[i % 3];
    return std::string(buffer, finish_double_text(buffer, text.size()));
}

TEST(DoubleFinish, MarksAtEveryPlaceOfEveryLength)
{
    for (size_t length = 1; length <= 18; ++length) {
        const std::string digits(length, '7');
        ASSERT_EQ(finished(digits), digits + ".0") << length;
        for (size_t place = 0; place < length; ++place) {
            for (const char mark : {',', '.', 'e'}) {
                std::string text = digits;
                text[place] = mark;
                ASSERT_EQ(finished(text), finished_by_rule(text)) << text;
                // A second comma after the first stays as it is.
                text[length - 1] = ',';
                ASSERT_EQ(finished(text), finished_by_rule(text)) << text;
            }
        }
    }
}

TEST(DoubleFinish, TextsOfTheFormatter)
{
    for (const char *text : {"0", "-0", "1.5", "1e+06", "-1.23457e-308", "inf", "-nan", "100000"})
        EXPECT_EQ(finished(text), finished_by_rule(text)) << text;
}

} // namespace
