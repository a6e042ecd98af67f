// Broken type preconditions stop the process with the platform's assertion
// message: the unit, the line, the function and the exact expression, in the
// order the operations test them.
#include "builder-fixtures.h"

#include <gtest/gtest.h>

namespace {

// glibc's form: "<program>: <file>:<line>: <function>: Assertion `<expr>' failed."
// gcc names the function alone; clang gives its whole signature.
std::string assertion_message(const std::string &function, const std::string &expression)
{
    return "json-builder\\.c:[0-9]+: ([^:]*[ *])?" + function + "(\\([^:]*\\))?: Assertion `" +
           expression + "' failed";
}

// Each death test re-executes the test binary, so the child starts clean.
// Under a user-mode emulator the binary cannot be executed again (the host
// kernel sees a foreign executable), so there the child is a fork of this
// single-threaded process instead.
const char *death_test_style()
{
    return VANDREL_TEST_EMULATED ? "fast" : "threadsafe";
}

class BuilderAssertions : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, death_test_style()); }
};

TEST_F(BuilderAssertions, PushesRequireTheirContainerType)
{
    json_value *object = json_object_new(0);
    json_value *array = json_array_new(0);
    json_value *value = json_null_new();
    char name[] = "n";
    EXPECT_DEATH(json_array_push(object, value),
                 assertion_message("json_array_push", "array->type == json_array"));
    EXPECT_DEATH(json_object_push(array, "n", value),
                 assertion_message("json_object_push_length", "object->type == json_object"));
    EXPECT_DEATH(json_object_push_length(array, 1, "n", value),
                 assertion_message("json_object_push_length", "object->type == json_object"));
    EXPECT_DEATH(json_object_push_nocopy(array, 1, name, value),
                 assertion_message("json_object_push_nocopy", "object->type == json_object"));
    for (json_value *v : {object, array, value})
        json_builder_free(v);
}

TEST_F(BuilderAssertions, SortTestsTheObjectThenThePrototype)
{
    json_value *object = json_object_new(0);
    json_value *array = json_array_new(0);
    EXPECT_DEATH(json_object_sort(array, array),
                 assertion_message("json_object_sort", "object->type == json_object"));
    EXPECT_DEATH(json_object_sort(object, array),
                 assertion_message("json_object_sort", "proto->type == json_object"));
    json_builder_free(object);
    json_builder_free(array);
}

TEST_F(BuilderAssertions, MergeTestsBothTypesThenDistinctRecords)
{
    json_value *object = json_object_new(0);
    json_value *array = json_array_new(0);
    EXPECT_DEATH(json_object_merge(array, array),
                 assertion_message("json_object_merge", "objectA->type == json_object"));
    EXPECT_DEATH(json_object_merge(object, array),
                 assertion_message("json_object_merge", "objectB->type == json_object"));
    EXPECT_DEATH(json_object_merge(object, object),
                 assertion_message("json_object_merge", "objectA != objectB"));
    json_builder_free(object);
    json_builder_free(array);
}

} // namespace
