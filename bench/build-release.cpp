/* Building a tree equal to twitter.json value by value, then releasing it:
 * ours with slots reserved and without, against cJSON's Create/Add. Both copy
 * one source tree read by json-parser, so they are given the same values. */
#include "build-release.h"

#include "corpus.h"
#include "ours.h"

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>

namespace bench {

namespace {

/* Each copier makes the copy of a source value, whose children are then
 * pushed into it one by one; the walks are recursive, as twitter is shallow. */

json_value *ourScalar(const json_value *source)
{
    switch (source->type) {
    case json_integer:
        return json_integer_new(source->u.integer);
    case json_double:
        return json_double_new(source->u.dbl);
    case json_string:
        return json_string_new_length(source->u.string.length, source->u.string.ptr);
    case json_boolean:
        return json_boolean_new(source->u.boolean);
    default:
        return json_null_new();
    }
}

json_value *ourCopy(const json_value *source, bool reserve)
{
    if (source->type == json_array) {
        json_value *array = json_array_new(reserve ? source->u.array.length : 0);
        for (unsigned int i = 0; i < source->u.array.length; ++i) {
            json_array_push(array, ourCopy(source->u.array.values[i], reserve));
        }
        return array;
    }
    if (source->type == json_object) {
        json_value *object = json_object_new(reserve ? source->u.object.length : 0);
        for (unsigned int i = 0; i < source->u.object.length; ++i) {
            const json_object_entry &member = source->u.object.values[i];
            json_object_push_length(object, member.name_length, member.name,
                                    ourCopy(member.value, reserve));
        }
        return object;
    }
    return ourScalar(source);
}

cJSON *cjsonScalar(const json_value *source)
{
    switch (source->type) {
    case json_integer:
        return cJSON_CreateNumber(static_cast<double>(source->u.integer));
    case json_double:
        return cJSON_CreateNumber(source->u.dbl);
    case json_string:
        return cJSON_CreateString(source->u.string.ptr);
    case json_boolean:
        return cJSON_CreateBool(source->u.boolean);
    default:
        return cJSON_CreateNull();
    }
}

cJSON *cjsonCopy(const json_value *source)
{
    if (source->type == json_array) {
        cJSON *array = cJSON_CreateArray();
        for (unsigned int i = 0; i < source->u.array.length; ++i) {
            cJSON_AddItemToArray(array, cjsonCopy(source->u.array.values[i]));
        }
        return array;
    }
    if (source->type == json_object) {
        cJSON *object = cJSON_CreateObject();
        for (unsigned int i = 0; i < source->u.object.length; ++i) {
            const json_object_entry &member = source->u.object.values[i];
            cJSON_AddItemToObject(object, member.name, cjsonCopy(member.value));
        }
        return object;
    }
    return cjsonScalar(source);
}

const json_value *twitterSource()
{
    return ourTree(corpusDocument("twitter"));
}

void buildOurs(benchmark::State &state, bool reserve)
{
    const json_value *source = twitterSource();
    for (auto _ : state) {
        json_value *tree = ourCopy(source, reserve);
        benchmark::DoNotOptimize(tree);
        json_builder_free(tree);
    }
}

void buildCjson(benchmark::State &state)
{
    const json_value *source = twitterSource();
    for (auto _ : state) {
        cJSON *tree = cjsonCopy(source);
        benchmark::DoNotOptimize(tree);
        cJSON_Delete(tree);
    }
}

} // namespace

void registerBuildRelease()
{
    if (!twitterSource()) {
        return;
    }
    benchmark::RegisterBenchmark("build/twitter/ours_reserved", [](benchmark::State &state) {
        buildOurs(state, true);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("build/twitter/ours_unreserved", [](benchmark::State &state) {
        buildOurs(state, false);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("build/twitter/cJSON", buildCjson)->Unit(benchmark::kMicrosecond);
}

} // namespace bench
