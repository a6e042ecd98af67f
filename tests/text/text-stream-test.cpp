// The one-pass writers where the two-pass one has no counterpart: a write
// callback that refuses, pieces longer than the writer puts down at once,
// and empty trees.
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Takes pieces until call number refuse_at, which it refuses with a value
// of its own.
struct Refusing {
    size_t refuse_at;
    size_t calls = 0;
    std::string text;
};

int refusal_for(size_t call)
{
    return 1000 + static_cast<int>(call);
}

int take_or_refuse(void *context, const json_char *bytes, size_t length)
{
    Refusing &refusing = *static_cast<Refusing *>(context);
    if (++refusing.calls == refusing.refuse_at)
        return refusal_for(refusing.calls);
    refusing.text.append(bytes, length);
    return 0;
}

int take_all(void *context, const json_char *bytes, size_t length)
{
    static_cast<std::string *>(context)->append(bytes, length);
    return 0;
}

// Members with long names and strings, nested, with escapes: several
// chunks of 7 bytes and more than one of json_write_chunk.
json_value *many_pieces()
{
    json_value *root = json_array_new(0);
    for (int i = 0; i < 60; ++i) {
        const std::string bytes(static_cast<size_t>(3 * i), static_cast<char>('a' + i % 26));
        json_array_push(
            root, object_of({{bytes + "\"\n", string_of(bytes + "\\\t")},
                             {"n", array_of({json_integer_new(-i), json_double_new(i / 8.0)})}}));
    }
    return root;
}

void expect_refusal_at_every_call(json_value *tree, json_text_format format, size_t chunk_bytes)
{
    const std::string text = expect_writers_agree(tree, format).text;
    const size_t calls = (text.size() + chunk_bytes - 1) / chunk_bytes;
    ASSERT_GT(calls, 2u);
    for (size_t refuse_at = 1; refuse_at <= calls; ++refuse_at) {
        Refusing refusing{refuse_at, 0, ""};
        const int result =
            chunk_bytes == json_write_chunk
                ? json_serialize_to(tree, format, take_or_refuse, &refusing)
                : serialize_in_chunks(tree, format, take_or_refuse, &refusing, chunk_bytes);
        ASSERT_EQ(result, refusal_for(refuse_at));
        ASSERT_EQ(refusing.calls, refuse_at) << "written to after refusing";
        ASSERT_EQ(refusing.text, text.substr(0, (refuse_at - 1) * chunk_bytes));
        ASSERT_EQ(test_support::builder_tree_fault(tree), "") << "refused at call " << refuse_at;
    }
    std::string again;
    EXPECT_EQ(json_serialize_to(tree, format, take_all, &again), 0);
    EXPECT_EQ(again, text);
}

TEST(TextStream, RefusalAtEveryCallStopsAtOnceAndLeavesTheTree)
{
    Tree tree(many_pieces());
    for (const json_text_format format :
         {format_of(json_layout_indented, json_fmt_crlf_breaks, 2),
          format_of(json_layout_one_line, 0, 3), format_of(json_layout_compact, 0, 0)}) {
        SCOPED_TRACE("layout " + std::to_string(format.layout));
        expect_refusal_at_every_call(tree.get(), format, 7);
        expect_refusal_at_every_call(tree.get(), format, json_write_chunk);
    }
}

// Strings, names and runs of indentation far longer than the writer puts
// down at once, with escapes on either side of where it cuts them.
TEST(TextStream, LongStringsAndIndentationAcrossChunks)
{
    for (size_t length = 60; length <= 300; length += 7) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes += i % 13 == 0 ? '"' : i % 17 == 0 ? '\n' : static_cast<char>('a' + i % 26);
        Tree tree(array_of({object_of({{bytes, string_of(bytes)}}), array_of({string_of(bytes)})}));
        for (const int width : {0, 3, 100, 1000})
            expect_writers_agree(tree.get(),
                                 format_of(json_layout_indented, json_fmt_tab_indent, width));
        expect_writers_agree(tree.get(), format_of(json_layout_compact, 0, 0));
    }
}

// Valid JSON writes six bytes for a control byte: strings of nothing else,
// cut where the writer cuts them, still fit what it puts down at once.
TEST(TextStream, LongControlStringsInValidJsonAcrossChunks)
{
    for (size_t length = 15; length <= 300; length += 7) {
        std::string bytes;
        for (size_t i = 0; i < length; ++i)
            bytes += static_cast<char>(i % 29 == 0 ? '"' : i % 0x20);
        Tree tree(array_of({object_of({{bytes, string_of(bytes)}}), array_of({string_of(bytes)})}));
        for (const int layout : {json_layout_indented, json_layout_one_line, json_layout_compact})
            expect_writers_agree(
                tree.get(), format_of(layout, json_fmt_valid_json | json_fmt_exact_doubles, 3));
    }
}

TEST(TextStream, NullValueIsAnEmptyText)
{
    size_t length = 99;
    json_char *text = json_serialize_alloc(nullptr, format_of(json_layout_compact, 0, 0), &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text[0], '\0');
    std::free(text);
    Refusing refusing{1, 0, ""};
    EXPECT_EQ(
        json_serialize_to(nullptr, format_of(json_layout_compact, 0, 0), take_or_refuse, &refusing),
        0);
    EXPECT_EQ(refusing.calls, 0u);
}

TEST(TextStream, LengthMayBeLeftOut)
{
    Tree tree(array_of({json_integer_new(1), json_null_new()}));
    json_char *text =
        json_serialize_alloc(tree.get(), format_of(json_layout_compact, 0, 0), nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "[1,null]");
    std::free(text);
}

// Texts far larger than the block the growing writer starts with.
TEST(TextStream, GrowingBlockHoldsLargeTexts)
{
    Tree tree(json_array_new(0));
    for (int i = 0; i < 100000; ++i)
        json_array_push(tree.get(), string_of(std::to_string(i)));
    expect_writers_agree(tree.get(), format_of(json_layout_indented, 0, 4));
}

} // namespace
