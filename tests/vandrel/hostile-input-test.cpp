/* Texts a hostile caller hands the loaders, read with nothing readable after
 * their last byte: truncated literals, unclosed containers, lone surrogates,
 * NUL bytes. Each loads or fails cleanly; none reads past its length. */
#include "JsonData.h"
#include "guarded-text.h"
#include "log-capture.h"
#include "record-text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One text with its expected outcome, shared by the contents test and the file test, so both
// loaders must agree on every row.
struct HostileCase {
    // Serves as the test's name and as part of a file name, so it must be unique and hold only
    // letters, digits and underscores.
    const char *title;
    std::string text;
    int32_t result;
    const char *loaded; // the record afterwards
};

void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.title;
}

using namespace std::string_literals;

const HostileCase hostileCases[] = {
    {"TruncatedTrue", R"({"a":tru)", -1, "{}"},
    {"TruncatedFalse", R"({"a":fals)", -1, "{}"},
    {"TruncatedNull", R"({"a":nul)", -1, "{}"},
    {"OneLetterOfALiteral", R"({"a":[t)", -1, "{}"},
    {"TruncatedLiteralInAList", R"({"a":["x",n)", -1, "{}"},
    {"LiteralRoot", "tru", -1, "{}"},
    {"UnclosedObject", R"({"a":{"b":1)", -1, "{}"},
    {"UnclosedArray", R"({"a":[1,2)", -1, "{}"},
    {"UnclosedString", R"({"a":"abc)", -1, "{}"},
    {"TruncatedEscape", R"({"a":"\u12)", -1, "{}"},
    {"LoneBackslash", R"({"a":"\)", -1, "{}"},
    {"TruncatedNumber", R"({"a":1.)", -1, "{}"},
    {"TruncatedExponent", R"({"a":1e)", -1, "{}"},
    {"NameWithoutValue", R"({"a":)", -1, "{}"},
    {"OpeningBrace", "{", -1, "{}"},
    {"LoneHighSurrogate", R"({"a":"\uD800"})", -1, "{}"},
    {"LoneLowSurrogate", R"({"a":"\uDC00"})", -1, "{}"},
    {"HighSurrogateThenText", R"({"a":"\uD800x"})", -1, "{}"},
    // json-parser takes a NUL byte for the end of the text.
    {"RawNulInAText", "{\"a\":\"x\0y\"}"s, -1, "{}"},
    {"RawNulInAName", "{\"a\0b\":1}"s, -1, "{}"},
    {"NulAfterTheDocument", "{\"a\":1}\0garbage"s, 0, "{i:a=1}"},
    {"NulInsteadOfAValue", "{\"a\":\0}"s, -1, "{}"},
    {"OnlyANul", "\0"s, -1, "{}"},
    {"CompleteDocument", R"({"a":true,"b":[null],"c":false})", 0, "{s:a=true s:c=false}"},
    // White space between two bare tokens must still part them.
    {"SpaceBetweenTwoNumbers", R"({"a":[1 2]})", -1, "{}"},
    {"SpaceAfterAMinus", R"({"a":- 1})", -1, "{}"},
    {"SpaceInsideALiteral", R"({"a":tr ue})", -1, "{}"},
    {"SpaceAroundEveryDelimiter",
     " {\r\n\t\"a\" : [ \"x\" ,\n\"y\" ] , \"b\" :\t{ \"c\" : 1 } } \n", 0,
     "{o:b={i:c=1} a:a=[x,y]}"},
    {"SpaceInsideATextAfterEscapedQuotes", R"({ "a" : " x \" , y \\" , "b" : 1 })", 0,
     R"({s:a= x " , y \ i:b=1})"},
    {"UnclosedTextEndingInSpaces", "{\"a\":\"x   ", -1, "{}"},
    {"TruncatedNumberEndingInSpaces", "{\"a\":12 \t", -1, "{}"},
    {"BareNumberEndingInSpaces", "42 \n", -1, "{}"},
    // Dense texts that end in a delimiter or white space are read where they
    // lie: each look-ahead must stop at that last byte.
    {"LiteralCutByABrace", R"({"a":tru})", -1, "{}"},
    {"LiteralCutByAComma", R"({"a":fals,)", -1, "{}"},
    {"LiteralCutByABracket", R"({"a":[nul])", -1, "{}"},
    {"EscapeCutByAQuote", R"({"a":"\u12")", -1, "{}"},
    {"SurrogatePairCutByAQuote", R"({"a":"\uD800\u12")", -1, "{}"},
    {"LiteralCutByALineFeed", "{\"a\":\"" + std::string(40, 'x') + "\",\"b\":tru\n", -1, "{}"},
    {"ArrayRootReadInPlace", "[1,2]", -1, "{}"},
    {"SpacesAroundTheNulAfterTheDocument", "{\"a\":1} \0 , x"s, 0, "{i:a=1}"},
};

std::string hostileTitle(const testing::TestParamInfo<HostileCase> &info)
{
    return info.param.title;
}

void expectOutcome(const HostileCase &c, int32_t result, const JsonData &record)
{
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(recordText(&record), c.loaded);
    // A refusal logs exactly one line and a success none. Taking the lines also empties the log
    // for the next case.
    EXPECT_EQ(takeErrorLines().size(), c.result == 0 ? 0u : 1u);
}

class HostileContents : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileContents, LoadsOrFailsWithoutReadingPastTheText)
{
    const HostileCase &c = GetParam();
    // In the case {"a":tru the text is 8 bytes long, so a loader that looked for the missing
    // letter at offset 8 would touch the guard page and crash.
    GuardedText text(c.text);
    JsonData record;
    // The record is passed by reference, so expectOutcome reads it after the load, whichever
    // argument is evaluated first.
    expectOutcome(c, record.parseJsonContents(text.data(), static_cast<uint32_t>(text.size())),
                  record);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileContents, testing::ValuesIn(hostileCases), hostileTitle);

/* The file's buffer is the loader's own: only valgrind sees a read past it. */
class HostileFile : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileFile, LoadsOrFailsWithoutReadingPastTheBuffer)
{
    const HostileCase &c = GetParam();
    // The title keeps the cases' files apart when tests run side by side.
    const std::string path = testing::TempDir() + "vandrel-hostile-" + c.title + ".json";
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    // Written by size and in binary mode, so NUL bytes and line ends reach the file unchanged.
    std::fwrite(c.text.data(), 1, c.text.size(), file);
    std::fclose(file);
    JsonData record;
    // No length is passed here: the loader has to take it from the file, including the bytes after
    // a NUL.
    expectOutcome(c, record.parseJsonFile(path.c_str()), record);
    // The checks in expectOutcome do not end the test, so the file is removed even when one fails.
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(hostileCases), hostileTitle);

} // namespace
