// Neither pass allocates, nor does json_serialize_to; json_serialize_alloc
// survives every allocation that fails. The heap hooks count and fail every
// allocation call of the whole process, the library's included.
#include "heap-hooks.h"
#include "text-fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One value of every type, nested, with escapes and doubles of each form.
json_value *every_kind_of_value()
{
    return object_of(
        {{"text", string_of("tab\there \"quoted\" \\ \xc3\xa9")},
         {"numbers",
          array_of({json_integer_new(INT64_MIN), json_integer_new(42), json_double_new(1.5),
                    json_double_new(2), json_double_new(1e300), json_double_new(-1e-300)})},
         {"flags", array_of({json_boolean_new(1), json_boolean_new(0), json_null_new()})},
         {"empty", object_of({{"a", json_array_new(0)}, {"o", json_object_new(0)}})}});
}

int count_bytes(void *context, const json_char *, size_t length)
{
    *static_cast<size_t *>(context) += length;
    return 0;
}

TEST(TextAllocation, NeitherPassAllocates)
{
    Tree tree(every_kind_of_value());
    const std::vector<json_text_format> formats = {
        format_of(json_layout_indented, 0, 3),
        format_of(json_layout_indented, json_fmt_crlf_breaks | json_fmt_tab_indent, 1),
        format_of(json_layout_one_line, 0, 3),
        format_of(json_layout_one_line, json_fmt_tight_brackets | json_fmt_tight_commas, 3),
        format_of(json_layout_compact, 0, 0),
    };
    std::vector<char> buffer(4096);
    for (const json_text_format &format : formats) {
        heap_hooks_arm(0);
        const size_t measure = json_measure_ex(tree.get(), format);
        json_serialize_ex(buffer.data(), tree.get(), format);
        const size_t text_length = std::strlen(buffer.data());
        const size_t default_measure = json_measure(tree.get());
        json_serialize(buffer.data(), tree.get());
        size_t streamed = 0;
        EXPECT_EQ(json_serialize_to(tree.get(), format, count_bytes, &streamed), 0);
        EXPECT_EQ(heap_hooks_disarm(), 0) << "layout " << format.layout;
        EXPECT_EQ(streamed, text_length);
        EXPECT_LE(measure, buffer.size());
        EXPECT_LE(default_measure, buffer.size());
    }
}

// Fails each allocation call of json_serialize_alloc in turn: the first
// block, every growth and the final fitting. A failure gives null with no
// block left behind and the tree sound; a fitting that fails still gives the
// text, in the larger block. Only a small block is fitted: a text of
// hundreds of KiB keeps its block, so every failing call gives null.
TEST(TextAllocation, SerializeAllocSurvivesEachFailedAllocation)
{
    struct Case {
        int values;
        bool fitted;
    };
    for (const Case test : {Case{60, true}, Case{3000, false}}) {
        Tree tree(json_array_new(0));
        for (int i = 0; i < test.values; ++i)
            json_array_push(tree.get(), every_kind_of_value());
        const json_text_format format = format_of(json_layout_indented, 0, 2);
        const std::string text = expect_writers_agree(tree.get(), format).text;
        long failures = 0;
        long fittings_failed = 0;
        for (long fail_at = 1;; ++fail_at) {
            const long live_before = heap_live_blocks();
            size_t length = 0;
            heap_hooks_arm(fail_at);
            json_char *written = json_serialize_alloc(tree.get(), format, &length);
            const long calls = heap_hooks_disarm();
            ASSERT_EQ(test_support::builder_tree_fault(tree.get()), "")
                << test.values << " values, failing call " << fail_at;
            if (written == nullptr) {
                EXPECT_EQ(heap_live_blocks(), live_before)
                    << test.values << " values, failing call " << fail_at;
                ++failures;
                continue;
            }
            EXPECT_EQ(std::string(written, length), text)
                << test.values << " values, failing call " << fail_at;
            std::free(written);
            if (calls < fail_at)
                break;
            ++fittings_failed;
        }
        EXPECT_GE(failures, 3) << test.values << " values: the text should need several growths";
        EXPECT_EQ(fittings_failed, test.fitted ? 1 : 0) << test.values << " values";
    }
}

// The counter itself works, so a zero above means something.
TEST(TextAllocation, CounterSeesTheBuilderAllocate)
{
    heap_hooks_arm(0);
    json_value *value = json_integer_new(1);
    const long calls = heap_hooks_disarm();
    json_builder_free(value);
    EXPECT_EQ(calls, 1);
}

} // namespace
