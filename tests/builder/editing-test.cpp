// Sort after a prototype and merge of two objects, for built and parsed
// objects alike.
#include "builder-fixtures.h"
#include "heap-hooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using namespace builder_test;

namespace {

// The two origins differ in who made the member names: a parsed object starts with the parser's,
// and the builder replaces them with copies when it adopts the object.
enum class Origin { built, parsed };

// Member i carries the integer i, so the order afterwards shows where each
// member went, repeated names included.
json_value *make_object(Origin origin, const std::vector<std::string> &names, size_t reserve = 0)
{
    // The reserve applies to built objects only; a parsed one has just the slots its text needed.
    return origin == Origin::built ? built_object(names, reserve)
                                   : parse_with_extension(object_text(names));
}

// With members x, y, a and the prototype a, the order {2, 1, 0} says that a, once at index 2, now
// comes first and x has taken its place.
struct SortCase {
    const char *label;
    std::vector<std::string> members;
    std::vector<std::string> proto;
    std::vector<json_int_t> order; // original indices, in their new order
};

// GoogleTest prints a parameter through this operator, so a failing case shows its label.
std::ostream &operator<<(std::ostream &out, const SortCase &c)
{
    return out << c.label;
}

// The explicit length keeps the bytes after the NUL; without it both strings would be just "a" and
// the case would compare equal names.
const std::string nul_a("a\0b", 3);
const std::string nul_b("a\0c", 3);

// The expected orders follow from exchanging members, not shifting them. For p, q, r, s and the
// prototype s, q, placing s at 0 swaps it with p, giving s, q, r, p; q already stands at 1, so the
// result is {3, 1, 2, 0}.
const SortCase sort_cases[] = {
    {"named member moves to the front", {"x", "y", "a"}, {"a"}, {2, 1, 0}},
    {"two prototype names", {"p", "q", "r", "s"}, {"s", "q"}, {3, 1, 2, 0}},
    {"full reversal", {"c", "b", "a", "d"}, {"a", "b", "c"}, {2, 1, 0, 3}},
    {"prototype name nobody has", {"b", "a"}, {"z", "a", "b"}, {1, 0}},
    {"repeated member name keeps first first", {"a", "b", "a"}, {"a"}, {0, 2, 1}},
    {"exchange reverses repeated names", {"n", "n", "a"}, {"a", "n"}, {2, 1, 0}},
    {"longer name and other case do not match", {"ab", "A", "a"}, {"a"}, {2, 1, 0}},
    {"NUL inside a name is a byte", {nul_a, nul_b}, {nul_b, nul_a}, {1, 0}},
    {"empty names match", {"x", ""}, {""}, {1, 0}},
    {"empty prototype", {"b", "a"}, {}, {0, 1}},
    {"empty object", {}, {"a"}, {}},
    // A repeated prototype name: each scan starts at the placement position,
    // so placed members stay placed and nothing runs past the members.
    {"repeated prototype name", {"a", "b", "a"}, {"a", "a"}, {0, 2, 1}},
    {"prototype name thrice", {"x", "a"}, {"a", "a", "a"}, {1, 0}},
};

// The parameters are the case, the origin of the sorted object and the origin of the prototype.
class ObjectSort : public ::testing::TestWithParam<std::tuple<SortCase, Origin, Origin>> {};

TEST_P(ObjectSort, OrdersMembersAfterThePrototype)
{
    const SortCase &c = std::get<0>(GetParam());
    json_value *object = make_object(std::get<1>(GetParam()), c.members);
    json_value *proto = make_object(std::get<2>(GetParam()), c.proto);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(proto, nullptr);
    // Taken before the sort, because the checks below compare the slot count, the vector's address
    // and the prototype's marks with their earlier values.
    const ContainerState before = state_of(object);
    const std::vector<const char *> proto_names = name_pointers(proto);
    const int proto_mark = node(proto)->from_builder;

    json_object_sort(object, proto);

    EXPECT_EQ(tags_of(object), c.order);
    // Holds for the parsed objects as well, and for the empty ones: sorting adopts its target even
    // when there is nothing to move.
    EXPECT_EQ(node(object)->from_builder, 1);
    ContainerState after = state_of(object);
    EXPECT_EQ(after.length, before.length);
    EXPECT_EQ(after.spare_slots, before.spare_slots);
    // The same address means that the members were exchanged within their vector, with no new one
    // allocated.
    EXPECT_EQ(after.vector, before.vector);
    for (unsigned i = 0; i < object->u.object.length; ++i)
        EXPECT_EQ(object->u.object.values[i].value->parent, object);
    // The prototype is only read: a parsed one must stay unadopted and keep the very name pointers
    // it had.
    EXPECT_EQ(node(proto)->from_builder, proto_mark);
    EXPECT_EQ(name_pointers(proto), proto_names);
    json_builder_free(object);
    json_builder_free(proto);
}

// Each case runs four times, once for each pairing of built and parsed object and prototype.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectSort,
                         ::testing::Combine(::testing::ValuesIn(sort_cases),
                                            ::testing::Values(Origin::built, Origin::parsed),
                                            ::testing::Values(Origin::built, Origin::parsed)));

TEST(ObjectSortSelf, ByItselfKeepsTheOrder)
{
    json_value *object = built_object({"c", "a", "b"}, 1);
    // Object and prototype are one record here. Each name is found at the position being filled,
    // so no member moves.
    json_object_sort(object, object);
    EXPECT_EQ(tags_of(object), (std::vector<json_int_t>{0, 1, 2}));
    json_builder_free(object);
}

TEST(ObjectSortParsed, SortedObjectOwnsCopiesOfItsNames)
{
    json_value *object = parse_with_extension(object_text({"b", "a"}));
    // Saved before the sort, since adoption overwrites the name pointers in the members.
    const std::vector<const char *> parser_names = name_pointers(object);
    json_value *proto = parse_with_extension(object_text({"a", "b"}));
    json_object_sort(object, proto);
    EXPECT_EQ(node(object)->from_builder, 1);
    EXPECT_EQ(names_of(object), (std::vector<std::string>{"a", "b"}));
    for (const char *name : name_pointers(object)) {
        for (const char *parser_name : parser_names)
            EXPECT_NE(name, parser_name);
    }
    // The difference is taken as before minus after, so it counts the blocks that the release
    // freed. The prototype is released after the count and does not add to it.
    const long before = heap_live_blocks();
    json_builder_free(object); // record, vector, two names, two values
    EXPECT_EQ(before - heap_live_blocks(), 6);
    json_builder_free(proto);
}

// A target with reserve 2 and one member has one spare slot. Three more members need 4 slots, so
// the merge asks once for 5 and leaves 1 spare. An empty realloc_slots means that the vector must
// not be reallocated at all.
struct MergeCase {
    const char *label;
    Origin a_origin;
    size_t a_reserve;
    std::vector<std::string> a_members;
    Origin b_origin;
    std::vector<std::string> b_members;
    unsigned length_after;
    uint32_t spare_after;
    std::vector<size_t> realloc_slots; // sizes the merge asks for, in members
};

std::ostream &operator<<(std::ostream &out, const MergeCase &c)
{
    return out << c.label;
}

const MergeCase merge_cases[] = {
    {"reserve is enough", Origin::built, 4, {"a"}, Origin::built, {"b", "c", "d"}, 4, 0, {}},
    {"reserve too small grows once",
     Origin::built,
     2,
     {"a"},
     Origin::built,
     {"b", "c", "d"},
     4,
     1,
     {5}},
    {"parsed target grows exactly", Origin::parsed, 0, {"a", "b"}, Origin::built, {"c"}, 3, 0, {3}},
    {"parsed source into reserve", Origin::built, 3, {"a"}, Origin::parsed, {"b", "c"}, 3, 0, {}},
    {"both parsed", Origin::parsed, 0, {"a"}, Origin::parsed, {"b", "c"}, 3, 0, {3}},
    {"empty source", Origin::built, 2, {"a"}, Origin::built, {}, 1, 1, {}},
    {"empty parsed source", Origin::parsed, 0, {"a"}, Origin::parsed, {}, 1, 0, {}},
    {"both empty", Origin::built, 0, {}, Origin::built, {}, 0, 0, {}},
    {"shared name kept twice", Origin::built, 1, {"k"}, Origin::built, {"k"}, 2, 0, {2}},
};

class ObjectMerge : public ::testing::TestWithParam<MergeCase> {};

// Merges the case's objects, checks the result and releases it.
void merge_and_check(const MergeCase &c)
{
    json_value *a = make_object(c.a_origin, c.a_members, c.a_reserve);
    json_value *b = make_object(c.b_origin, c.b_members);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The expected names and integers are gathered before the merge, because b no longer exists
    // after it. Both objects number their members from 0, so a parsed {"a","b"} with {"c"} gives
    // the integers 0, 1, 0.
    std::vector<std::string> names = c.a_members;
    names.insert(names.end(), c.b_members.begin(), c.b_members.end());
    std::vector<json_int_t> tags = tags_of(a);
    for (json_int_t tag : tags_of(b))
        tags.push_back(tag);

    // Recording starts once both objects exist, so growth while building them is not counted.
    heap_record_reallocs();
    EXPECT_EQ(json_object_merge(a, b), a);
    std::vector<size_t> slots;
    // The recording is stopped once, in the loop's initialiser, which also yields the number of
    // sizes; dividing bytes by the member size turns each into slots.
    for (size_t i = 0, n = heap_stop_recording(); i < n; ++i)
        slots.push_back(heap_recorded_realloc(i) / sizeof(json_object_entry));

    EXPECT_EQ(slots, c.realloc_slots);
    EXPECT_EQ(a->u.object.length, c.length_after);
    EXPECT_EQ(node(a)->spare_slots, c.spare_after);
    EXPECT_EQ(node(a)->from_builder, 1);
    EXPECT_EQ(names_of(a), names);
    EXPECT_EQ(tags_of(a), tags);
    // Members that came from b must have been given their new parent.
    for (unsigned i = 0; i < a->u.object.length; ++i)
        EXPECT_EQ(a->u.object.values[i].value->parent, a) << "member " << i;
    // Releasing a is enough, as a successful merge consumes b.
    json_builder_free(a);
}

TEST_P(ObjectMerge, AppendsEveryMemberOfTheSecondObject)
{
    // The work is done in a separate function, so its strings and vectors are destroyed before the
    // blocks are counted again.
    const long blocks_before = heap_live_blocks();
    merge_and_check(GetParam());
    // b's record and vector went with the merge, its names and values with a.
    EXPECT_EQ(heap_live_blocks(), blocks_before);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectMerge, ::testing::ValuesIn(merge_cases));

TEST(ObjectMergeChoices, SourceWithAParentIsRefused)
{
    json_value *a = built_object({"a"}, 2);
    json_value *holder = json_array_new(1);
    // Pushing b gives it a parent. Merging it would consume a record that holder still lists as
    // its element, so the merge must refuse and leave b for holder to release.
    json_value *b = json_array_push(holder, parse_with_extension(object_text({"b"})));
    const ContainerState a_before = state_of(a);
    const ContainerState b_before = state_of(b);
    EXPECT_EQ(json_object_merge(a, b), nullptr);
    EXPECT_TRUE(state_of(a) == a_before);
    EXPECT_TRUE(state_of(b) == b_before);
    EXPECT_EQ(b->parent, holder);
    json_builder_free(a);
    json_builder_free(holder);
}

TEST(ObjectMergeChoices, TargetInsideTheSourcesTreeIsRefused)
{
    // {"kid":{"deep":{"x":1}}}: merging root into kid or deep would make
    // kid a member of itself.
    json_value *root = parse_with_extension(R"({"kid":{"deep":{"x":1}}})");
    // Both targets lie below root, which has no parent itself; the rule that refuses a source with
    // a parent therefore does not cover this case.
    json_value *kid = root->u.object.values[0].value;
    json_value *deep = kid->u.object.values[0].value;
    const ContainerState root_before = state_of(root);
    const ContainerState kid_before = state_of(kid);
    EXPECT_EQ(json_object_merge(kid, root), nullptr);
    EXPECT_EQ(json_object_merge(deep, root), nullptr);
    EXPECT_TRUE(state_of(root) == root_before);
    EXPECT_TRUE(state_of(kid) == kid_before);
    EXPECT_EQ(names_of(root), std::vector<std::string>{"kid"});
    json_builder_free(root);
}

// Merges two members into an object whose length field alone says length;
// the guard must refuse before any vector of that size is touched.
bool merge_at_length_allocates_nothing(unsigned length)
{
    // The target has no vector behind the length set below, so the merge must decide from the
    // number alone.
    json_value *a = json_object_new(0);
    json_value *b = built_object({"x", "y"}, 0);
    a->u.object.length = length;
    heap_hooks_arm(0);
    json_value *merged = json_object_merge(a, b);
    const long calls = heap_hooks_disarm();
    const bool unchanged = a->u.object.length == length && b->u.object.length == 2;
    // The true length goes back before the release, which would otherwise visit members that do
    // not exist.
    a->u.object.length = 0;
    json_builder_free(a);
    json_builder_free(b);
    return merged == nullptr && unchanged && calls == 0;
}

TEST(ObjectMergeChoices, UnaddressableGrowthIsAnAllocationFailure)
{
    // Adding b's two members to UINT_MAX - 1 gives UINT_MAX + 1, which would wrap to 0 in an
    // unsigned length.
    EXPECT_TRUE(merge_at_length_allocates_nothing(UINT_MAX - 1));
#if SIZE_MAX == UINT_MAX
    // On 32 bits the slot count fits but its bytes do not.
    EXPECT_TRUE(merge_at_length_allocates_nothing(SIZE_MAX / sizeof(json_object_entry) - 1));
#endif
}

} // namespace
