// Allocation-failure sweep: every builder operation is run with its first,
// second, ... heap call failing until it succeeds. Each failure must give a
// null result, leave the container and the value as they were (apart from
// adoptions that completed) and leak nothing.
#include "builder-fixtures.h"
#include "heap-hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>

using namespace builder_test;

namespace {

// The kind decides which pointer a successful call must return and what the caller still owns
// afterwards.
enum class Kind { construct, push, merge, sort };

// The values an operation works on: the container pushed to (or objectA, or
// the object sorted), the value pushed (or objectB, or the prototype), and a
// heap block the caller hands over (a nocopy name or string).
struct Subject {
    // Pointers that an operation does not use stay null, and the snapshot and release steps rely
    // on that.
    json_value *target = nullptr;
    json_value *value = nullptr;
    char *block = nullptr;
};

// make runs afresh for each attempt and outside the failing region, while run is the single step
// whose heap calls are failed. A null from run stands for failure.
struct SweepCase {
    std::string label;
    Kind kind;
    std::function<Subject()> make;
    std::function<json_value *(Subject &)> run;
};

std::ostream &operator<<(std::ostream &out, const SweepCase &c)
{
    return out << c.label;
}

// Uses malloc because the block is released with free, here or by the builder once it owns it. The
// text must hold no NUL of its own.
char *heap_copy(const char *text)
{
    char *block = static_cast<char *>(malloc(std::strlen(text) + 1));
    std::strcpy(block, text);
    return block;
}

// What a failed call must leave as it was.
struct ValueSnapshot {
    // Compares names by content, so it still matches after an adoption has replaced them with
    // copies.
    ContainerState state;
    int mark;
    // The addresses tell the parser's names from copies, which the state above cannot do; for a
    // value that is not an object the list is empty.
    std::vector<const char *> names;

    explicit ValueSnapshot(json_value *value)
        : state(state_of(value)),
          mark(node(value)->from_builder),
          names(value->type == json_object ? name_pointers(value) : std::vector<const char *>{})
    {
    }

    // A completed adoption may have marked the value and copied its names;
    // one that failed must have put the parser's names back.
    bool still_matches(json_value *value) const
    {
        if (!(state_of(value) == state))
            return false;
        // Still unadopted means that the parser's own name pointers must be in place. Equal text
        // at other addresses would show an adoption left half done.
        if (mark == 0 && node(value)->from_builder == 0 && value->type == json_object)
            return name_pointers(value) == names;
        // The mark may rise from 0 to 1 when an adoption completed before the failure, but a value
        // that was marked must not lose its mark.
        return node(value)->from_builder >= mark;
    }
};

// Walks target and value in the same order as snapshot() does. The index advances only for a
// non-null pointer, so with a null target the value is still matched with entry 0.
bool unchanged(const std::vector<ValueSnapshot> &before, const Subject &after)
{
    size_t i = 0;
    for (json_value *value : {after.target, after.value}) {
        if (value != nullptr && !before[i++].still_matches(value))
            return false;
    }
    return true;
}

std::vector<ValueSnapshot> snapshot(const Subject &subject)
{
    std::vector<ValueSnapshot> snapshots;
    for (json_value *value : {subject.target, subject.value}) {
        if (value != nullptr)
            snapshots.emplace_back(value);
    }
    return snapshots;
}

// A push returns the value pushed, a merge its first object; for a sort, the case's own run
// function returns the target.
json_value *expected_result(Kind kind, const Subject &subject)
{
    return kind == Kind::push ? subject.value : subject.target;
}

// Frees exactly what the caller still owns, so that a block left afterwards is a leak and none is
// freed twice.
void release(Kind kind, Subject &subject, json_value *result)
{
    switch (kind) {
    case Kind::construct:
        // A string made without copying owns the block on success; on failure the caller keeps it.
        // For the other constructors block is null, and freeing null does nothing.
        if (result != nullptr)
            json_builder_free(result);
        else
            free(subject.block);
        break;
    case Kind::push:
    case Kind::merge:
        // On success the target has taken over the value and any block handed in, so releasing it
        // covers them. On failure all three still belong to the caller.
        json_builder_free(subject.target);
        if (result == nullptr) {
            json_builder_free(subject.value);
            free(subject.block);
        }
        break;
    case Kind::sort:
        // A sort takes ownership of neither object, whatever its result.
        json_builder_free(subject.target);
        json_builder_free(subject.value);
        break;
    }
}

// right_result is set only when the call succeeded and left_alone only when it failed, so a reader
// must look at succeeded first.
struct Attempt {
    bool succeeded = false;
    bool right_result = false;
    bool left_alone = false;
    long calls = 0;
    long blocks_left = 0;
};

// Runs the operation once on new values with heap call number fail_at failing. Making the values,
// taking snapshots and comparing them all lie outside the armed stretch, so only the operation's
// own heap calls are counted and failed.
Attempt attempt(const SweepCase &c, long fail_at)
{
    Attempt outcome;
    const long blocks_before = heap_live_blocks();
    Subject subject = c.make();
    json_value *result;
    {
        // The inner block ends the snapshots' life before the final count of live blocks.
        const std::vector<ValueSnapshot> before = snapshot(subject);
        heap_hooks_arm(fail_at);
        result = c.run(subject);
        outcome.calls = heap_hooks_disarm();
        outcome.succeeded = result != nullptr;
        if (outcome.succeeded)
            outcome.right_result =
                c.kind == Kind::construct || result == expected_result(c.kind, subject);
        else
            outcome.left_alone = unchanged(before, subject);
    }
    // Has to come before the last count: whatever is still live after it was leaked by the
    // operation.
    release(c.kind, subject, result);
    outcome.blocks_left = heap_live_blocks() - blocks_before;
    return outcome;
}

class AllocationFailure : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AllocationFailure, EachFailingCallGivesNullAndChangesNothing)
{
    const SweepCase &c = GetParam();
    // An operation with two heap calls fails at 1 and 2 and succeeds at 3, where calls is 2, that
    // is fail_at - 1. The limit of 64 ends the sweep for an operation that keeps returning null.
    for (long fail_at = 1; fail_at < 64; ++fail_at) {
        const Attempt outcome = attempt(c, fail_at);
        EXPECT_EQ(outcome.blocks_left, 0) << "heap call " << fail_at << " failed";
        if (outcome.succeeded) {
            EXPECT_TRUE(outcome.right_result);
            // Every heap call of the operation has been failed once.
            EXPECT_EQ(outcome.calls, fail_at - 1);
            return;
        }
        EXPECT_TRUE(outcome.left_alone) << "heap call " << fail_at << " failed";
    }
    FAIL() << "never succeeded";
}

// Holds a function and not a value, because each attempt uses up the container it works on.
struct Target {
    const char *label;
    std::function<json_value *()> make;
};

// The three targets take different paths: one has room, one must grow its vector, and one came
// from the parser and has to be adopted first.
const std::vector<Target> &array_targets()
{
    static const std::vector<Target> targets = {
        {"built array with a spare slot", [] { return json_array_new(1); }},
        {"full built array",
         [] {
             json_value *array = json_array_new(1);
             json_array_push(array, json_null_new());
             return array;
         }},
        {"parsed array", [] { return parse_with_extension("[1,[2]]"); }},
    };
    return targets;
}

const std::vector<Target> &object_targets()
{
    // One member in two reserved slots leaves one spare; in one slot it leaves the object full.
    static const std::vector<Target> targets = {
        {"built object with a spare slot", [] { return built_object({"a"}, 2); }},
        {"full built object", [] { return built_object({"a"}, 1); }},
        {"parsed object", [] { return parse_with_extension(R"({"a":1,"b":{"c":2}})"); }},
    };
    return targets;
}

// The integer comes from the builder, while the parsed object brings names, its own and those of a
// nested object, that still belong to the parser.
const std::vector<Target> &pushed_values()
{
    static const std::vector<Target> values = {
        {"integer", [] { return json_integer_new(7); }},
        {"parsed object", [] { return parse_with_extension(R"({"x":1,"y":{"z":2}})"); }},
    };
    return values;
}

// The constructor function is captured by value, since the case runs long after this call has
// returned.
SweepCase constructor_case(const char *label, std::function<json_value *()> construct)
{
    return {std::string(label), Kind::construct, [] { return Subject{}; },
            [construct](Subject &) { return construct(); }};
}

void add_constructor_cases(std::vector<SweepCase> &cases)
{
    cases.push_back(constructor_case("json_array_new(4)", [] { return json_array_new(4); }));
    cases.push_back(constructor_case("json_object_new(4)", [] { return json_object_new(4); }));
    cases.push_back(constructor_case("json_string_new", [] { return json_string_new("text"); }));
    cases.push_back(constructor_case("json_string_new_length",
                                     [] { return json_string_new_length(3, "a\0b"); }));
    cases.push_back(constructor_case("json_integer_new", [] { return json_integer_new(1); }));
    cases.push_back(constructor_case("json_double_new", [] { return json_double_new(0.5); }));
    cases.push_back(constructor_case("json_boolean_new", [] { return json_boolean_new(1); }));
    cases.push_back(constructor_case("json_null_new", [] { return json_null_new(); }));
    // The block is allocated in make, before the hooks are armed, so a failing call can only be
    // one of the constructor's own.
    cases.push_back({"json_string_new_nocopy", Kind::construct,
                     [] {
                         Subject subject;
                         subject.block = heap_copy("held");
                         return subject;
                     },
                     [](Subject &s) { return json_string_new_nocopy(4, s.block); }});
}

// Two values into three arrays give 6 cases, and into three objects by three push functions 18
// more.
void add_push_cases(std::vector<SweepCase> &cases)
{
    for (const Target &value : pushed_values()) {
        for (const Target &target : array_targets()) {
            cases.push_back(
                {std::string("json_array_push of ") + value.label + " into " + target.label,
                 Kind::push,
                 [target, value] {
                     return Subject{target.make(), value.make()};
                 },
                 [](Subject &s) { return json_array_push(s.target, s.value); }});
        }
        for (const Target &target : object_targets()) {
            const auto make = [target, value] { return Subject{target.make(), value.make()}; };
            const std::string into = std::string(" of ") + value.label + " into " + target.label;
            cases.push_back({"json_object_push" + into, Kind::push, make, [](Subject &s) {
                                 return json_object_push(s.target, "new", s.value);
                             }});
            // The length 2 is shorter than "newer", so the member's name is "ne": the count
            // decides, not the terminator.
            cases.push_back({"json_object_push_length" + into, Kind::push, make, [](Subject &s) {
                                 return json_object_push_length(s.target, 2, "newer", s.value);
                             }});
            cases.push_back({"json_object_push_nocopy" + into, Kind::push,
                             [make] {
                                 Subject subject = make();
                                 subject.block = heap_copy("own");
                                 return subject;
                             },
                             [](Subject &s) {
                                 // The name's ownership passes only with success. After a null
                                 // result the block stays in the subject, and release() frees it.
                                 json_value *pushed =
                                     json_object_push_nocopy(s.target, 3, s.block, s.value);
                                 if (pushed != nullptr)
                                     s.block = nullptr; // the object owns it now
                                 return pushed;
                             }});
        }
    }
}

void add_editing_cases(std::vector<SweepCase> &cases)
{
    // This list dies when the function returns, so the cases below capture copies of its entries
    // and not references.
    const std::vector<Target> sources = {
        {"built object",
         [] {
             return built_object({"p", "q"}, 0, 10);
         }},
        {"parsed object", [] { return parse_with_extension(R"({"p":10,"q":{"r":11}})"); }},
    };
    for (const Target &b : sources) {
        for (const Target &a : object_targets()) {
            cases.push_back({std::string("json_object_merge of ") + b.label + " into " + a.label,
                             Kind::merge,
                             [a, b] {
                                 return Subject{a.make(), b.make()};
                             },
                             [](Subject &s) { return json_object_merge(s.target, s.value); }});
        }
    }
    // The sort allocates only in its adoption.
    cases.push_back({"json_object_sort of a parsed object", Kind::sort,
                     [] {
                         // The target is parsed on purpose: a built one needs no adoption, so the
                         // sort would have no heap call to fail.
                         return Subject{parse_with_extension(R"({"b":1,"a":2,"c":3})"),
                                        built_object({"a", "b"}, 0)};
                     },
                     [](Subject &s) {
                         // The sort itself reports nothing, so the mark stands in for a result: if
                         // adoption failed the object is still unmarked, and the case returns null
                         // as the other operations do.
                         json_object_sort(s.target, s.value);
                         return node(s.target)->from_builder ? s.target : nullptr;
                     }});
}

std::vector<SweepCase> sweep_cases()
{
    std::vector<SweepCase> cases;
    add_constructor_cases(cases);
    add_push_cases(cases);
    add_editing_cases(cases);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailure, ::testing::ValuesIn(sweep_cases()));

} // namespace
