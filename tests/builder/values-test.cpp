// Constructors, pushes, growth of vectors, adoption of parsed values and
// release of built, parsed and mixed trees.
#include "builder-fixtures.h"
#include "double-bits.h"
#include "heap-hooks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace builder_test;

// Checks how JSON trees are built, grown, adopted from the parser and released. Tests look at
// single records through node(), at reallocation sizes through the recording hooks, and at
// leftovers by comparing live block counts around a step. A successful push links the child to its
// container, so releasing the root releases the whole tree, while a refused push leaves the value
// with the test. The hooks are shared by the process, so a recording or an armed count is closed
// right after the step it measures. The function declared here is compiled as C and gives that
// language's view of the record layout.
extern "C" size_t builder_extra_seen_by_c(void);

namespace {

using test_support::bits_of;
using test_support::double_of_bits;

// Every new record is zero apart from the mark, the type and the payload.
void expect_fresh_record(json_value *value, json_type type, uint32_t spare_slots)
{
    // Guards the dereferences below; a fatal assertion returns from this helper only, not from the
    // calling test.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, type);
    EXPECT_EQ(value->parent, nullptr);
    EXPECT_EQ(value->_reserved.next_alloc, nullptr);
    // The mark is 1 for records made by the builder, while parsed ones carry 0 until a push adopts
    // them.
    EXPECT_EQ(node(value)->from_builder, 1);
    EXPECT_EQ(node(value)->spare_slots, spare_slots);
    EXPECT_EQ(node(value)->walk_index, 0u);
}

// The builder's fields lie directly behind json_value, so the constant handed to the parser as
// extra space must equal the size difference, and C and C++ must agree on it.
TEST(BuilderRecord, ExtraIsTheExtensionSizeOnEachArchitecture)
{
    EXPECT_EQ(json_builder_extra, sizeof(json_build_node) - sizeof(json_value));
    EXPECT_EQ(builder_extra_seen_by_c(), json_builder_extra);
#if defined(__arm__) || defined(__x86_64__)
    // 64-bit payload alignment pads the three 32-bit fields to 16 on armhf;
    // on x86-64 the 12 bytes round up to the 8-byte alignment as well.
    EXPECT_EQ(json_builder_extra, 16u);
#endif
}

TEST(BuilderConstructors, ScalarsCarryTheirPayloadUnchanged)
{
    json_value *integer = json_integer_new(INT64_MIN);
    expect_fresh_record(integer, json_integer, 0);
    EXPECT_EQ(integer->u.integer, INT64_MIN);

    // The value 2 shows that the payload is stored as given and not normalised to 1.
    json_value *boolean = json_boolean_new(2);
    expect_fresh_record(boolean, json_boolean, 0);
    EXPECT_EQ(boolean->u.boolean, 2);

    json_value *null = json_null_new();
    expect_fresh_record(null, json_null, 0);

    const uint64_t nan_with_payload = 0x7ff8000000012345u;
    for (double x : {-0.0, double_of_bits(nan_with_payload), 1.5e300}) {
        json_value *dbl = json_double_new(x);
        expect_fresh_record(dbl, json_double, 0);
        // Compared as bits, because a NaN is unequal even to itself and -0.0 equals 0.0, so ==
        // could not show that the payload and the sign survive.
        EXPECT_EQ(bits_of(dbl->u.dbl), bits_of(x));
        json_builder_free(dbl);
    }
    for (json_value *value : {integer, boolean, null})
        json_builder_free(value);
}

TEST(BuilderConstructors, StringsCopyExactlyTheirLengthAndTerminate)
{
    // The source has no terminator and holds a zero byte inside the copied range, so only the
    // given length can decide where the copy ends.
    const char bytes[] = {'a', '\0', 'b', 'c', 'd'};
    json_value *copied = json_string_new_length(3, bytes);
    expect_fresh_record(copied, json_string, 0);
    EXPECT_EQ(copied->u.string.length, 3u);
    // Four bytes are read for a length of 3: the last must be the added terminator, where copying
    // too far would show 'c'.
    EXPECT_EQ(std::string(copied->u.string.ptr, 4), std::string("a\0b\0", 4));
    EXPECT_NE(copied->u.string.ptr, bytes);

    json_value *text = json_string_new("hello");
    EXPECT_EQ(text->u.string.length, 5u);
    EXPECT_STREQ(text->u.string.ptr, "hello");

    // Ownership passes to the record, so the block must come from malloc and is released with
    // taken. It is uninitialised and shorter than the stated length of 7, so the constructor must
    // store the pointer and length without reading the bytes.
    char *block = static_cast<char *>(malloc(2));
    json_value *taken = json_string_new_nocopy(7, block); // not examined
    expect_fresh_record(taken, json_string, 0);
    EXPECT_EQ(taken->u.string.ptr, block);
    EXPECT_EQ(taken->u.string.length, 7u);

    for (json_value *value : {copied, text, taken})
        json_builder_free(value);
}

// Reserved slots count as spare, not as members: with a count of 5, spare_slots is 5 and length
// stays 0.
TEST(BuilderConstructors, ContainersReserveTheRequestedSlots)
{
    for (size_t count : {0u, 1u, 5u}) {
        json_value *array = json_array_new(count);
        expect_fresh_record(array, json_array, static_cast<uint32_t>(count));
        EXPECT_EQ(array->u.array.length, 0u);
        json_value *object = json_object_new(count);
        expect_fresh_record(object, json_object, static_cast<uint32_t>(count));
        EXPECT_EQ(object->u.object.length, 0u);
        json_builder_free(array);
        json_builder_free(object);
    }
}

TEST(BuilderPushes, PushReturnsTheValueAndLinksItsParent)
{
    json_value *array = json_array_new(0);
    json_value *object = json_object_new(0);
    EXPECT_EQ(json_array_push(array, object), object);
    EXPECT_EQ(object->parent, array);
    json_value *inner = json_integer_new(1);
    EXPECT_EQ(json_object_push(object, "k", inner), inner);
    EXPECT_EQ(inner->parent, object);
    EXPECT_EQ(array->u.array.values[0], object);
    // Releasing the outer array also releases the object in it and the integer inside that.
    json_builder_free(array);
}

TEST(BuilderPushes, RepeatedNamesStayInPushOrder)
{
    // The tags number the values by position, so the second "k" must appear as tag 2 at the end
    // instead of replacing tag 0.
    json_value *object = built_object({"k", "j", "k"}, 0);
    EXPECT_EQ(names_of(object), (std::vector<std::string>{"k", "j", "k"}));
    EXPECT_EQ(tags_of(object), (std::vector<json_int_t>{0, 1, 2}));
    json_builder_free(object);
}

TEST(BuilderPushes, PushLengthCopiesExactlyTheGivenBytes)
{
    json_value *object = json_object_new(1);
    // The name is longer than the 3 bytes pushed, so a copy that ran on to the terminator would
    // come out as "abcdef".
    const char name[] = "abcdef";
    json_object_push_length(object, 3, name, json_null_new());
    const json_object_entry &member = object->u.object.values[0];
    EXPECT_EQ(member.name_length, 3u);
    EXPECT_NE(member.name, name);
    EXPECT_STREQ(member.name, "abc");
    json_builder_free(object);
}

TEST(BuilderPushes, NocopyTakesOverTheNameBlock)
{
    json_value *object = json_object_new(0);
    char *name = static_cast<char *>(malloc(3));
    std::memcpy(name, "nm", 3);
    json_object_push_nocopy(object, 2, name, json_null_new());
    EXPECT_EQ(object->u.object.values[0].name, name);
    // The baseline is taken with the tree complete, so the difference is the number of blocks the
    // release frees.
    const long before = heap_live_blocks();
    json_builder_free(object); // record, vector, name, value
    EXPECT_EQ(before - heap_live_blocks(), 4);
}

// Reallocation sizes, in slots, that pushing count values asks for.
std::vector<size_t> slots_reallocated_by_pushes(json_value *container, size_t count,
                                                size_t slot_size)
{
    // Creating the values and copying the names fall inside the recording too, so they must not
    // use realloc themselves.
    heap_record_reallocs();
    for (size_t i = 0; i < count; ++i) {
        if (container->type == json_array)
            json_array_push(container, json_null_new());
        else
            json_object_push(container, "n", json_null_new());
    }
    std::vector<size_t> slots;
    // The loop initialiser stops the recording once, before slots is filled, and the recorded
    // sizes stay readable afterwards. Dividing turns bytes into slots: 32 bytes at 8 per pointer
    // are 4 slots.
    for (size_t i = 0, n = heap_stop_recording(); i < n; ++i)
        slots.push_back(heap_recorded_realloc(i) / slot_size);
    return slots;
}

TEST(BuilderGrowth, SpareSlotsFirstThenExactlyLengthPlusOne)
{
    // Three reserved slots take three pushes without a reallocation; the next two ask for 4 and
    // then 5 slots, one more each time and not a doubling.
    json_value *array = json_array_new(3);
    EXPECT_TRUE(slots_reallocated_by_pushes(array, 3, sizeof(json_value *)).empty());
    EXPECT_EQ(node(array)->spare_slots, 0u);
    EXPECT_EQ(slots_reallocated_by_pushes(array, 2, sizeof(json_value *)),
              (std::vector<size_t>{4, 5}));
    EXPECT_EQ(array->u.array.length, 5u);
    json_builder_free(array);

    // With nothing reserved, the first vector is also obtained through realloc, with a single
    // slot.
    json_value *empty_array = json_array_new(0);
    EXPECT_EQ(slots_reallocated_by_pushes(empty_array, 1, sizeof(json_value *)),
              (std::vector<size_t>{1}));
    json_builder_free(empty_array);

    json_value *object = json_object_new(2);
    EXPECT_TRUE(slots_reallocated_by_pushes(object, 2, sizeof(json_object_entry)).empty());
    EXPECT_EQ(slots_reallocated_by_pushes(object, 2, sizeof(json_object_entry)),
              (std::vector<size_t>{3, 4}));
    EXPECT_EQ(node(object)->spare_slots, 0u);
    json_builder_free(object);
}

// The parser packs an object's names into the block that holds its members, while the builder
// frees each name separately, so an adopted object needs its own copies.
TEST(BuilderParsed, PushedParsedObjectIsAdoptedButNotItsChildren)
{
    json_value *parsed = parse_with_extension(R"({"inner":{"x":1},"list":[2]})");
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(node(parsed)->from_builder, 0);
    EXPECT_EQ(node(parsed)->spare_slots, 0u);
    const std::vector<const char *> parser_names = name_pointers(parsed);
    json_value *inner = parsed->u.object.values[0].value;
    const std::vector<const char *> inner_names = name_pointers(inner);

    json_value *array = json_array_new(1);
    ASSERT_EQ(json_array_push(array, parsed), parsed);
    EXPECT_EQ(node(parsed)->from_builder, 1);
    EXPECT_EQ(names_of(parsed), (std::vector<std::string>{"inner", "list"}));
    const std::vector<const char *> copies = name_pointers(parsed);
    // Only the addresses are compared, so the parser's old name storage is not read after the
    // adoption.
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_NE(copies[i], parser_names[i]) << "member " << i;
    // Adoption stops at the pushed object: children keep mark 0 and their packed names, so release
    // has to go by the mark of each record.
    EXPECT_EQ(node(inner)->from_builder, 0);
    EXPECT_EQ(name_pointers(inner), inner_names);
    EXPECT_EQ(node(parsed->u.object.values[1].value)->from_builder, 0);
    json_builder_free(array);
}

TEST(BuilderParsed, FirstPushIntoParsedObjectGrowsToExactlyOneMore)
{
    json_value *parsed = parse_with_extension(R"({"a":1,"b":2})");
    ASSERT_NE(parsed, nullptr);
    heap_record_reallocs();
    // Pushing into a parsed object adopts that object as well, and adoption and growth together
    // may cost just one realloc, from 2 members to 3 slots.
    json_object_push(parsed, "c", json_integer_new(3));
    ASSERT_EQ(heap_stop_recording(), 1u);
    EXPECT_EQ(heap_recorded_realloc(0), 3 * sizeof(json_object_entry));
    EXPECT_EQ(names_of(parsed), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(node(parsed)->spare_slots, 0u);
    EXPECT_EQ(node(parsed)->from_builder, 1);
    json_builder_free(parsed);
}

// Live heap blocks that parsing text and then releasing the tree leaves.
long blocks_left_by_release(const std::string &text, void (*edit)(json_value *))
{
    // The text is already allocated here and still alive at the return, so it is part of both
    // counts and cancels out.
    const long before = heap_live_blocks();
    json_value *root = parse_with_extension(text);
    if (root == nullptr)
        return -1;
    // Whatever the edit allocates must end up attached to the root, or it shows as a positive
    // difference.
    edit(root);
    json_builder_free(root);
    return heap_live_blocks() - before;
}

// Mixes nested and empty containers with scalars. The edits below pick members by position: "a" is
// 0, "g" is 2 and "h" is 3.
const char mixed_text[] =
    R"({"a":{"b":{"c":[1,"s",{"d":null}]},"e":[]},"f":"t","g":{},"h":[{"i":2.5}]})";

TEST(BuilderRelease, EveryBlockOfParsedMixedAndBuiltTreesOnce)
{
    // Double releases abort in glibc and in the asan build; the count shows
    // that nothing stays behind.
    EXPECT_EQ(blocks_left_by_release(mixed_text, [](json_value *) {}), 0);
    EXPECT_EQ(blocks_left_by_release(mixed_text,
                                     [](json_value *root) {
                                         // Adopt some objects, leave others parsed.
                                         json_value *a = root->u.object.values[0].value;
                                         // This adopts "a" but not the object "b" beneath it, so
                                         // the release meets a parsed object inside an adopted
                                         // one.
                                         json_object_push(a, "new", json_string_new("x"));
                                         json_value *list = root->u.object.values[3].value;
                                         json_array_push(list, built_object({"p", "q"}, 3));
                                         // A second, separately parsed tree is hung into the
                                         // first, so one release has to cover the blocks of both
                                         // parses.
                                         json_value *loose = parse_with_extension(R"({"z":[0]})");
                                         json_value *g = root->u.object.values[2].value;
                                         json_object_push(g, "loose", loose);
                                     }),
              0);

    const long before = heap_live_blocks();
    json_value *built = json_array_new(2);
    json_value *object = json_array_push(built, built_object({"k", "l"}, 0));
    json_object_push(object, "s", json_string_new("text"));
    json_array_push(built, json_double_new(1.0));
    json_builder_free(built);
    EXPECT_EQ(heap_live_blocks(), before);
}

TEST(BuilderRelease, NullScalarAndStringRelease)
{
    json_builder_free(nullptr);
    const long before = heap_live_blocks();
    json_builder_free(json_integer_new(4));
    EXPECT_EQ(heap_live_blocks(), before);
    json_value *string = json_string_new("bytes");
    // A string takes two blocks, the record and its text.
    EXPECT_EQ(heap_live_blocks(), before + 2);
    json_builder_free(string);
    EXPECT_EQ(heap_live_blocks(), before);
}

TEST(BuilderChoices, NullArgumentsGiveNullOrDoNothing)
{
    json_value *array = json_array_new(1);
    json_value *object = json_object_new(1);
    json_value *value = json_null_new();
    // A local array serves as the name because a refused nocopy push must leave the block with the
    // caller; freeing this one would corrupt the process.
    char name[] = "n";
    EXPECT_EQ(json_string_new(nullptr), nullptr);
    EXPECT_EQ(json_string_new_length(1, nullptr), nullptr);
    EXPECT_EQ(json_string_new_nocopy(1, nullptr), nullptr);
    EXPECT_EQ(json_array_push(nullptr, value), nullptr);
    EXPECT_EQ(json_array_push(array, nullptr), nullptr);
    EXPECT_EQ(json_object_push(nullptr, "n", value), nullptr);
    EXPECT_EQ(json_object_push(object, nullptr, value), nullptr);
    EXPECT_EQ(json_object_push(object, "n", nullptr), nullptr);
    EXPECT_EQ(json_object_push_length(object, 1, nullptr, value), nullptr);
    EXPECT_EQ(json_object_push_nocopy(object, 1, nullptr, value), nullptr);
    EXPECT_EQ(json_object_push_nocopy(nullptr, 1, name, value), nullptr);
    EXPECT_EQ(json_object_merge(nullptr, object), nullptr);
    EXPECT_EQ(json_object_merge(object, nullptr), nullptr);
    json_object_sort(nullptr, object);
    json_object_sort(object, nullptr);
    // After all the refusals the value is still unowned and the reserved slots are unused, so each
    // of the three is released separately below.
    EXPECT_EQ(value->parent, nullptr);
    EXPECT_EQ(object->u.object.length, 0u);
    EXPECT_EQ(node(object)->spare_slots, 1u);
    EXPECT_EQ(array->u.array.length, 0u);
    EXPECT_EQ(node(array)->spare_slots, 1u);
    for (json_value *v : {array, object, value})
        json_builder_free(v);
}

TEST(BuilderChoices, UnaddressableSizesFailWithoutAllocating)
{
    // One more than the largest count whose byte size fits in size_t. With 8-byte pointers it is
    // 2^61, and multiplying by 8 wraps to 0, so an unchecked product would request an empty block.
    const size_t too_many_pointers = SIZE_MAX / sizeof(json_value *) + 1;
    const size_t too_many_members = SIZE_MAX / sizeof(json_object_entry) + 1;
    json_value *object = json_object_new(0);
    json_value *value = json_null_new();
    // Zero fails no call, so the hook only counts, and the count must still be 0 at the end.
    heap_hooks_arm(0);
    EXPECT_EQ(json_array_new(too_many_pointers), nullptr);
    EXPECT_EQ(json_array_new(SIZE_MAX), nullptr);
    EXPECT_EQ(json_object_new(too_many_members), nullptr);
    // Adding the terminator to SIZE_MAX wraps to 0, so the length has to be refused before one
    // byte is read from the short source.
    EXPECT_EQ(json_string_new_length(SIZE_MAX, "x"), nullptr);
    EXPECT_EQ(json_object_push_length(object, SIZE_MAX, "x", value), nullptr);
#if SIZE_MAX > UINT_MAX
    // Counts and lengths live in 32-bit fields.
    EXPECT_EQ(json_array_new(size_t(UINT_MAX) + 1), nullptr);
    // Cut to 32 bits, this length would become 0.
    EXPECT_EQ(json_string_new_length(size_t(UINT_MAX) + 1, "x"), nullptr);
#endif
    EXPECT_EQ(heap_hooks_disarm(), 0);
    EXPECT_EQ(object->u.object.length, 0u);
    EXPECT_EQ(value->parent, nullptr);
    json_builder_free(object);
    json_builder_free(value);
}

// Pushes into a full container of the given length; only the length field is
// set, since the guard must refuse before any vector of that size is touched.
bool push_at_length_allocates_nothing(json_value *container, unsigned length)
{
    json_value *value = json_null_new();
    container->u.array.length = length; // shares its place with u.object.length
    heap_hooks_arm(0);
    json_value *pushed = container->type == json_array ? json_array_push(container, value)
                                                       : json_object_push(container, "n", value);
    const long calls = heap_hooks_disarm();
    const bool unchanged = container->u.array.length == length && value->parent == nullptr;
    // Reset before the container is released, since a release would otherwise walk slots that do
    // not exist.
    container->u.array.length = 0;
    json_builder_free(value);
    // The object push copies its name first, and releases it again.
    const long name_copy = container->type == json_object ? 1 : 0;
    return pushed == nullptr && unchanged && calls == name_copy;
}

TEST(BuilderChoices, LengthPlusOneThatWrapsOrOverflowsFailsWithoutGrowing)
{
    // Neither container has spare slots, so each push must try to grow; UINT_MAX + 1 wraps to 0 in
    // 32 bits.
    json_value *array = json_array_new(0);
    json_value *object = json_object_new(0);
    EXPECT_TRUE(push_at_length_allocates_nothing(array, UINT_MAX));
    EXPECT_TRUE(push_at_length_allocates_nothing(object, UINT_MAX));
#if SIZE_MAX == UINT_MAX
    // On 32 bits, length + 1 slots can need more bytes than can be addressed.
    EXPECT_TRUE(push_at_length_allocates_nothing(array, SIZE_MAX / sizeof(json_value *)));
    EXPECT_TRUE(push_at_length_allocates_nothing(object, SIZE_MAX / sizeof(json_object_entry)));
#endif
    json_builder_free(array);
    json_builder_free(object);
}

TEST(BuilderChoices, PushOfHeldValueOrOfContainerIntoItselfIsRefused)
{
    // Both containers keep a free slot throughout, so a refusal cannot come from lack of room.
    json_value *first = json_array_new(2);
    json_value *second = json_object_new(2);
    json_value *held = json_array_push(first, json_integer_new(1));
    const ContainerState first_before = state_of(first);
    const ContainerState second_before = state_of(second);

    // A held value already has a parent; a second container would release it a second time.
    EXPECT_EQ(json_object_push(second, "h", held), nullptr);
    EXPECT_EQ(json_array_push(first, held), nullptr);
    // This array has no parent, so the rule about held values does not cover it and pushing it
    // into itself needs a check of its own.
    EXPECT_EQ(json_array_push(first, first), nullptr);
    EXPECT_EQ(json_object_push(second, "s", second), nullptr);
    EXPECT_EQ(held->parent, first);
    EXPECT_TRUE(state_of(first) == first_before);
    EXPECT_TRUE(state_of(second) == second_before);
    json_builder_free(first);
    json_builder_free(second);
}

TEST(BuilderChoices, PushOfAnAncestorIntoItsDescendantIsRefused)
{
    json_value *root = json_array_new(1);
    json_value *child = json_array_push(root, json_array_new(1));
    json_value *object = json_array_push(child, json_object_new(1));
    ASSERT_NE(json_object_push(object, "leaf", json_integer_new(1)), nullptr);
    const ContainerState root_before = state_of(root);
    const ContainerState child_before = state_of(child);
    const ContainerState object_before = state_of(object);

    // The root has no parent and differs from the target, so only its place above the target rules
    // it out. Accepting it would close a cycle and leave the tree without a root to release.
    EXPECT_EQ(json_array_push(child, root), nullptr);
    EXPECT_EQ(json_object_push(object, "up", root), nullptr);
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_TRUE(state_of(root) == root_before);
    EXPECT_TRUE(state_of(child) == child_before);
    EXPECT_TRUE(state_of(object) == object_before);
    // A tree with children that is no ancestor is pushed as before.
    json_value *other = json_array_new(1);
    json_array_push(other, json_null_new());
    EXPECT_EQ(json_object_push(object, "other", other), other);
    json_builder_free(root);
}

} // namespace
