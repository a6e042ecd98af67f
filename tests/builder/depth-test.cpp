// Release works at any depth with no recursion: a million nested containers
// are built and released on a thread whose stack is only 128 KiB.
#include "builder-fixtures.h"
#include "heap-hooks.h"
#include "small-stack.h"

#include <gtest/gtest.h>

namespace {

const unsigned depth = 1000000;

struct DeepRun {
    bool built = false;
    long blocks_left = -1;
};

json_value *push_into(json_value *container, json_value *value)
{
    return container->type == json_array ? json_array_push(container, value)
                                         : json_object_push(container, "k", value);
}

// Alternates arrays and objects, each holding the next level.
void build_and_release(DeepRun &run)
{
    const long blocks_before = heap_live_blocks();
    json_value *root = json_array_new(1);
    json_value *level = root;
    bool built = root != nullptr;
    for (unsigned i = 1; i < depth && built; ++i) {
        json_value *child = i % 2 ? json_object_new(1) : json_array_new(1);
        built = push_into(level, child) != nullptr;
        level = child;
    }
    if (built)
        built = push_into(level, json_string_new("leaf")) != nullptr;
    json_builder_free(root);
    run.built = built;
    run.blocks_left = heap_live_blocks() - blocks_before;
}

TEST(BuilderDepth, MillionDeepTreeReleasedOnA128KiBStack)
{
    DeepRun run;
    ASSERT_TRUE(test_support::run_on_small_stack(128 * 1024, [&run] { build_and_release(run); }));
    EXPECT_TRUE(run.built);
    EXPECT_EQ(run.blocks_left, 0);
}

} // namespace
