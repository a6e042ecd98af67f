// Release works at any depth with no recursion: a million nested containers
// are built and released on a thread whose stack is only 128 KiB.
#include "builder-fixtures.h"
#include "heap-hooks.h"

#include <gtest/gtest.h>

#include <pthread.h>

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
void *build_and_release(void *argument)
{
    DeepRun *run = static_cast<DeepRun *>(argument);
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
    run->built = built;
    run->blocks_left = heap_live_blocks() - blocks_before;
    return nullptr;
}

TEST(BuilderDepth, MillionDeepTreeReleasedOnA128KiBStack)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 128 * 1024), 0);
    DeepRun run;
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, build_and_release, &run), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(run.built);
    EXPECT_EQ(run.blocks_left, 0);
}

} // namespace
