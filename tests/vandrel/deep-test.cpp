/* Documents far deeper than a small stack could hold in recursion. */
#include "JsonData.h"
#include "heap-hooks.h"
#include "log-capture.h"
#include "small-stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

#if defined(__SANITIZE_ADDRESS__)
// With ASan this leaves under three bytes for each of the 100000 levels (262144 / 100000), so code
// that spends a stack frame per level overflows here too.
constexpr size_t smallStack = 256 * 1024; // sanitizer frames are larger
#else
// Less than one byte per level: 65536 / 100000.
constexpr size_t smallStack = 64 * 1024;
#endif
constexpr int depth = 100000;

/* Runs `job` to its end on a thread with a small stack. */
void runOnSmallStack(const std::function<void()> &job)
{
    // A failed assertion returns from this helper only; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(test_support::run_on_small_stack(smallStack, job));
}

/* `opening` repeated `depth` times around an innermost {"leaf":1}. */
std::string nestedDocument(const std::string &opening, const std::string &closing)
{
    std::string text;
    // The 16 spare bytes cover the 10 of the innermost object, so the text is built without
    // growing again.
    text.reserve((opening.size() + closing.size()) * depth + 16);
    for (int i = 0; i < depth; ++i)
        text += opening;
    text += R"({"leaf":1})";
    for (int i = 0; i < depth; ++i)
        text += closing;
    return text;
}

/* How many levels down `step` can go from `record` before reaching the leaf. */
int levelsToLeaf(JsonData *record, JsonData *(*step)(JsonData *))
{
    int levels = 0;
    while (record != nullptr && record->GetInt("leaf") != 1) {
        record = step(record);
        ++levels;
    }
    // A chain that ends before the leaf gives -1, which can never equal depth.
    return record == nullptr ? -1 : levels;
}

struct DeepCase {
    const char *title;
    const char *opening;
    const char *closing;
    JsonData *(*step)(JsonData *);
};

class DeepDocument : public testing::TestWithParam<DeepCase> {};

TEST_P(DeepDocument, LoadsAndReleasesOnASmallStack)
{
    const DeepCase &c = GetParam();
    const std::string document = nestedDocument(c.opening, c.closing);
    int32_t result = 0;
    int levels = 0;
    runOnSmallStack([&] {
        // The record is made, loaded, walked and deleted inside the job, so all four run on the
        // small stack. The results leave by reference and are checked afterwards.
        auto *root = new JsonData;
        result = root->parseJsonContents(document.data(), static_cast<uint32_t>(document.size()));
        levels = levelsToLeaf(root, c.step);
        delete root;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(levels, depth);
    EXPECT_TRUE(takeErrorLines().empty());
}

const DeepCase deepCases[] = {
    {"NestedObjects", R"({"o":)", "}", [](JsonData *r) { return r->GetObject("o"); }},
    {"NestedRecordLists", R"({"l":[)", "]}",
     [](JsonData *r) {
         std::vector<JsonData *> *list = r->GetArrayObject("l");
         // A missing or empty list becomes null, which ends the walk in levelsToLeaf instead of
         // dereferencing nothing.
         return list == nullptr || list->empty() ? nullptr : list->front();
     }},
    {"AlternatingObjectsAndLists", R"({"o":{"l":[)", "]}}",
     [](JsonData *r) {
         // Each repetition opens three containers but counts as one step, so this shape is 300000
         // containers deep.
         JsonData *o = r->GetObject("o");
         std::vector<JsonData *> *list = o == nullptr ? nullptr : o->GetArrayObject("l");
         return list == nullptr || list->empty() ? nullptr : list->front();
     }},
};

INSTANTIATE_TEST_SUITE_P(Shapes, DeepDocument, testing::ValuesIn(deepCases),
                         [](const testing::TestParamInfo<DeepCase> &shape) {
                             return shape.param.title;
                         });

TEST(DeepRecordTree, BuiltByHandIsReleasedOnASmallStack)
{
    // A tree that no parser made: a chain of records and lists built by the adds.
    const long blocksBefore = heap_live_blocks();
    auto *root = new JsonData;
    JsonData *tip = root;
    for (int i = 0; i < depth; ++i) {
        auto *next = new JsonData;
        if (i % 2 == 0)
            tip->AddObject("o", next);
        else
            tip->AddArray("l", new std::vector<JsonData *>{next, new JsonData});
        tip = next;
    }
    const long blocksOfTree = heap_live_blocks() - blocksBefore;
    long blocksReleased = 0;
    runOnSmallStack([root, &blocksReleased] {
        // Counted inside the job, so blocks that belong to the thread or the job itself stay out
        // of the difference.
        const long blocksWithTree = heap_live_blocks();
        delete root;
        blocksReleased = blocksWithTree - heap_live_blocks();
    });
    // Two levels allocate at least five blocks: one record for the object, then two records, a
    // vector and its buffer for the list. More than two per level therefore shows that the counter
    // saw the tree.
    EXPECT_GT(blocksOfTree, 2 * depth);
    EXPECT_EQ(blocksReleased, blocksOfTree);
}

} // namespace
