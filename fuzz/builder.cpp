/* Runs the input as a program of builder operations on a small pool of
 * free-standing trees and checks the trees after every step. Values move
 * between trees only by push and merge, from a root into another tree, so
 * the pool never holds a cycle. */
#include "tree-checks.h"
#include "tree-walk.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

/* A member as the sort and the merge must keep it: its name's bytes and
 * its value (adoption may move the name to a block of its own). */
using Member = std::pair<std::string, const json_value *>;

// Names are built from name_length, so a NUL inside a name is kept. The strings are copies but the
// values are borrowed pointers: two lists are equal when the same value nodes stand under the same
// bytes in the same order.
std::vector<Member> members_of(const json_value *object)
{
    std::vector<Member> members;
    for (size_t i = 0; i < object->u.object.length; ++i) {
        const json_object_entry &entry = object->u.object.values[i];
        members.emplace_back(std::string(entry.name, entry.name_length), entry.value);
    }
    return members;
}

// The two counts that pushing and merging may move. Callers take one before an operation and hold
// the container to it afterwards: a refusal or a sort must leave both alone.
struct Shape {
    size_t length;
    uint32_t spare_slots;
};

// The container may be an array or an object: the length is read through u.array for both, which
// relies on the two union members keeping their length in the same place.
Shape shape_of(const json_value *container)
{
    return {container->u.array.length, const_node_of(container)->spare_slots};
}

bool same_shape(const json_value *container, Shape before)
{
    Shape after = shape_of(container);
    return after.length == before.length && after.spare_slots == before.spare_slots;
}

// The reserve rule for adding children: the spare slots are used if they hold all the new
// children, otherwise their number stays as it was. With 3 spare, adding 2 leaves 1; with 1 spare,
// adding 2 leaves 1; with 0 spare, adding 1 leaves 0.
uint32_t spare_after_use(uint32_t spare, size_t used)
{
    return used <= spare ? static_cast<uint32_t>(spare - used) : spare;
}

// Owns the trees of the pool. A slot is null or holds a root that no other slot reaches, so an
// operation that hands a root to a container must empty its slot, or the destructor would free
// that tree a second time.
class Program {
public:
    explicit Program(ByteReader &input) : input_(input) {}
    ~Program();
    void step();

private:
    // The order decides what an input means, as step takes a byte modulo operation_count. With 16
    // operations, byte 24 gives 8, a push; a new enumerator in the middle changes the meaning of
    // saved inputs.
    enum Operation {
        new_array,
        new_object,
        new_string,
        new_integer,
        new_double,
        new_boolean,
        new_null,
        parse_value,
        push,
        push_refused,
        sort,
        sort_by_plain,
        merge,
        merge_refused,
        write,
        release,
        operation_count
    };

    // A reference, so the reader has to outlive the program. Choices are drawn from it in call
    // order, and moving a draw changes what the later bytes stand for.
    ByteReader &input_;
    // The braces set the slots to null, which marks a slot as empty; the destructor and place hand
    // such nulls to json_builder_free too.
    std::array<json_value *, 6> pool_{};

    size_t slot() { return input_.byte() % pool_.size(); }
    void put(json_value *value);
    void place(json_value *value);
    json_value *pick(json_value *root, bool (*wanted)(const json_value *));
    void check_pool();

    void make_container(bool object);
    void make_string();
    void make_scalar(Operation operation);
    void push_root();
    json_value *push_into(json_value *container, json_value *value);
    void push_held();
    void sort_object(const json_value *proto_source);
    void sort_by_plain_prototype();
    void merge_root();
    void merge_held();
    void write_subtree();
};

// An input may end with trees still in the pool. Freeing the roots is enough for pushed and merged
// values, which now belong to the tree of their container.
Program::~Program()
{
    for (json_value *&root : pool_) {
        json_builder_free(root);
        root = nullptr;
    }
}

/* Any slot; a value already there is released first. */
void Program::place(json_value *value)
{
    size_t index = slot();
    json_builder_free(pool_[index]);
    pool_[index] = value;
}

/* A constructor's result joins the pool. */
void Program::put(json_value *value)
{
    require(value != nullptr, "a constructor failed with memory to spare");
    // This holds for constructor results. Parsed trees go straight to place, so the from_builder
    // test is not applied to them.
    require(value->parent == nullptr && node_of(value)->from_builder == 1,
            "a new value is not a free-standing builder value");
    place(value);
}

bool any_value(const json_value *)
{
    return true;
}

bool any_container(const json_value *value)
{
    return is_container(value);
}

bool any_object(const json_value *value)
{
    return value->type == json_object;
}

bool held_value(const json_value *value)
{
    return value->parent != nullptr;
}

bool held_object(const json_value *value)
{
    return held_value(value) && any_object(value);
}

/* The input's choice among the values of a tree that pass wanted. */
json_value *Program::pick(json_value *root, bool (*wanted)(const json_value *))
{
    // The byte is drawn before the null test, so a pick uses up one byte whether or not the slot
    // holds a tree.
    uint8_t choice = input_.byte();
    if (root == nullptr)
        return nullptr;
    std::vector<json_value *> found;
    test_support::for_each_value(root, [&found, wanted](json_value *value) {
        if (wanted(value))
            found.push_back(value);
    });
    // The empty test also keeps the modulo from dividing by zero. With 3 matches, choice 7 takes
    // index 1.
    return found.empty() ? nullptr : found[choice % found.size()];
}

// Runs over the whole pool after a step, not just the trees it used, so damage to a neighbouring
// tree shows at the step that caused it.
void Program::check_pool()
{
    for (const json_value *root : pool_) {
        if (root == nullptr)
            continue;
        require(root->parent == nullptr, "a pool root has a parent");
        check_builder_tree(root);
    }
}

void Program::make_container(bool object)
{
    // A reserve of 0 to 4 slots lets later pushes meet containers both with and without spare
    // room.
    size_t count = input_.byte() % 5;
    json_value *value = object ? json_object_new(count) : json_array_new(count);
    require(value != nullptr && value->u.array.length == 0 && node_of(value)->spare_slots == count,
            "a new container is not empty with its reserve");
    put(value);
}

void Program::make_string()
{
    uint8_t mode = input_.byte();
    std::string bytes = input_.bytes(input_.byte() % 16);
    json_value *value = nullptr;
    if (mode % 3 == 0) {
        value = json_string_new(bytes.c_str());
        // json_string_new takes a C string, so the expected bytes are cut at the first NUL as
        // well: a, NUL, b becomes just a. The other two constructors are given a length and must
        // keep all the bytes.
        bytes = bytes.c_str();
    } else if (mode % 3 == 1) {
        value = json_string_new_length(bytes.size(), bytes.data());
    } else {
        // The block comes from malloc because the value takes it over on success and releases it
        // later. The extra byte holds the terminator that c_str supplies.
        char *block = static_cast<char *>(std::malloc(bytes.size() + 1));
        require(block != nullptr, "out of memory in the harness");
        std::memcpy(block, bytes.c_str(), bytes.size() + 1);
        value = json_string_new_nocopy(bytes.size(), block);
        // A null result passes here so that the next check can report it as a failed constructor.
        require(value == nullptr || value->u.string.ptr == block, "nocopy copied the bytes");
    }
    require(value != nullptr && value->type == json_string, "a string constructor failed");
    require(std::string(value->u.string.ptr, value->u.string.length) == bytes,
            "a string holds other bytes than given");
    put(value);
}

void Program::make_scalar(Operation operation)
{
    uint64_t bits = input_.word();
    json_value *value = nullptr;
    if (operation == new_integer) {
        value = json_integer_new(static_cast<json_int_t>(bits));
        require(value != nullptr && value->u.integer == static_cast<json_int_t>(bits),
                "an integer is not stored as given");
    } else if (operation == new_double) {
        double number;
        // Copying the bits lets the input reach NaNs, infinities and negative zero. The check
        // compares bytes for the same reason: a NaN is unequal to itself, and 0.0 equals -0.0.
        std::memcpy(&number, &bits, sizeof number);
        value = json_double_new(number);
        require(value != nullptr && std::memcmp(&value->u.dbl, &number, sizeof number) == 0,
                "a double is not stored bit for bit");
    } else if (operation == new_boolean) {
        // The flag is the low 32 bits as an int and is not reduced to 0 or 1: a flag of 2 has to
        // come back as 2.
        int flag = static_cast<int>(static_cast<uint32_t>(bits));
        value = json_boolean_new(flag);
        require(value != nullptr && value->u.boolean == flag, "a boolean is not stored unchanged");
    } else {
        value = json_null_new();
        require(value != nullptr && value->type == json_null, "json_null_new failed");
    }
    put(value);
}

/* Pushes with each of the three name variants; the name is the input's. */
json_value *Program::push_into(json_value *container, json_value *value)
{
    // Arrays draw no name bytes. Whatever is not an array is treated as an object, so callers must
    // pass a container.
    if (container->type == json_array)
        return json_array_push(container, value);
    uint8_t mode = input_.byte();
    std::string name = input_.bytes(input_.byte() % 8);
    if (mode % 3 == 0)
        return json_object_push(container, name.c_str(), value);
    if (mode % 3 == 1)
        return json_object_push_length(container, name.size(), name.data(), value);
    char *block = static_cast<char *>(std::malloc(name.size() + 1));
    require(block != nullptr, "out of memory in the harness");
    std::memcpy(block, name.c_str(), name.size() + 1);
    json_value *pushed = json_object_push_nocopy(container, name.size(), block, value);
    // A refused push leaves the block with the caller, so it is freed here; after a successful one
    // it belongs to the new member.
    if (pushed == nullptr)
        std::free(block);
    return pushed;
}

void Program::push_root()
{
    size_t from = slot();
    size_t to = slot();
    json_value *container = pick(pool_[to], any_container);
    json_value *value = pool_[from];
    // With one slot for both, the container would lie in the value's own tree and the push would
    // close a cycle. Different slots hold separate trees, so this test is enough.
    if (from == to || container == nullptr || value == nullptr)
        return;
    Shape before = shape_of(container);
    require(push_into(container, value) == value, "a push failed with memory to spare");
    require(value->parent == container, "a pushed value does not name its container");
    require(container->u.array.length == before.length + 1, "a push did not add one child");
    require(node_of(container)->spare_slots == spare_after_use(before.spare_slots, 1),
            "a push did not use a spare slot first");
    require(node_of(container)->from_builder == 1 && node_of(value)->from_builder == 1,
            "a push did not adopt the container and the value");
    // The value now belongs to the container's tree. Left in the slot, it would fail check_pool
    // for having a parent and be freed twice.
    pool_[from] = nullptr;
}

/* A value that is already held, or a container into itself: refused, and
 * nothing changes. */
void Program::push_held()
{
    json_value *value = pick(pool_[slot()], any_value);
    bool into_itself = input_.byte() % 2 == 0;
    // When the value goes into itself, no second slot or pick is drawn. The value may then be a
    // scalar, which is why is_container is tested below.
    json_value *container = into_itself ? value : pick(pool_[slot()], any_container);
    if (value == nullptr || container == nullptr || !is_container(container))
        return;
    // A root headed for another container is not one of the refusals tested here. What remains is
    // a held value into some container, or a container into itself, whether root or held.
    if (value->parent == nullptr && value != container)
        return;
    Shape before = shape_of(container);
    json_value *parent = value->parent;
    require(push_into(container, value) == nullptr,
            "a held value or a container was pushed into itself");
    require(same_shape(container, before) && value->parent == parent,
            "a refused push changed the tree");
}

/* The rank of each member is the first prototype member of its name;
 * members no prototype member names come last. */
std::vector<size_t> prototype_ranks(const std::vector<Member> &members,
                                    const std::vector<Member> &proto)
{
    std::vector<size_t> ranks;
    for (const Member &member : members) {
        size_t rank = std::numeric_limits<size_t>::max();
        // The second condition ends the search at the first match, so a repeated prototype name
        // counts at its earliest place. For the prototype a, b, a, the members b, a, c rank 1, 0
        // and the maximum.
        for (size_t p = 0; p < proto.size() && rank == std::numeric_limits<size_t>::max(); ++p)
            if (proto[p].first == member.first)
                rank = p;
        ranks.push_back(rank);
    }
    return ranks;
}

// The lists are taken by value because both get sorted. Duplicates count: a member that is lost or
// doubled makes the lists differ.
bool same_members_in_any_order(std::vector<Member> left, std::vector<Member> right)
{
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

// The prototype may be a plain parsed tree whose nodes carry no builder extension, so it is read
// through its type and members_of, and node_of is used on the object alone.
void Program::sort_object(const json_value *proto)
{
    json_value *object = pick(pool_[slot()], any_object);
    if (object == nullptr || proto == nullptr || proto->type != json_object)
        return;
    std::vector<Member> before = members_of(object);
    std::vector<Member> proto_before = members_of(proto);
    Shape shape = shape_of(object);
    json_object_sort(object, const_cast<json_value *>(proto));
    std::vector<Member> after = members_of(object);
    require(same_shape(object, shape), "a sort changed the length or the reserve");
    require(same_members_in_any_order(before, after), "a sort lost or changed members");
    require(node_of(object)->from_builder == 1, "a sort did not adopt the object");
    // The checks below need a prototype apart from the object. An object holding a, b, a ranks 0,
    // 1, 0 against itself, so even its unchanged order would fail them.
    if (proto == object)
        return;
    require(members_of(proto) == proto_before, "a sort changed its prototype");
    std::vector<size_t> ranks = prototype_ranks(after, proto_before);
    require(std::is_sorted(ranks.begin(), ranks.end()),
            "a sort left members out of prototype order");
}

/* A prototype parsed without the extension is only read. */
void Program::sort_by_plain_prototype()
{
    std::string text = input_.bytes(input_.byte());
    json_value *proto = json_parse(text.data(), text.size());
    if (proto == nullptr)
        return;
    sort_object(proto);
    // This tree comes from json_parse and never enters the pool, so it is released here with
    // json_value_free.
    json_value_free(proto);
}

void Program::merge_root()
{
    json_value *objectA = pick(pool_[slot()], any_object);
    size_t from = slot();
    json_value *objectB = pool_[from];
    if (objectA == nullptr || objectB == nullptr || objectB->type != json_object)
        return;
    // Climbing from objectA to its root also catches the case where both are the same object.
    for (const json_value *climb = objectA; climb != nullptr; climb = climb->parent)
        if (climb == objectB)
            return; /* objectA inside objectB's tree is outside the contract */
    Shape before = shape_of(objectA);
    // Has to be read before the merge: on success objectB is used up, and its slot is emptied
    // without a free.
    std::vector<Member> moving = members_of(objectB);
    require(json_object_merge(objectA, objectB) == objectA, "a merge failed with memory to spare");
    pool_[from] = nullptr;
    require(objectA->u.object.length == before.length + moving.size(), "a merge lost members");
    // The moved members count as one request. With 3 spare slots, 2 members leave 1; with 1 spare
    // slot, 2 members leave it at 1.
    require(node_of(objectA)->spare_slots == spare_after_use(before.spare_slots, moving.size()),
            "a merge did not keep the reserve rule");
    std::vector<Member> after = members_of(objectA);
    // The length check above makes this range long enough. If objectA had 2 members and 3 move,
    // they must stand at indexes 2 to 4, repeated names included.
    require(std::equal(moving.begin(), moving.end(),
                       after.begin() + static_cast<std::ptrdiff_t>(before.length)),
            "merged members are not at the end in order");
    for (const Member &member : moving)
        require(member.second->parent == objectA, "a merged value does not name objectA");
}

/* An objectB that is held by a container: refused, nothing changes. */
void Program::merge_held()
{
    // Both picks may fall in the same tree, so objectB can lie inside objectA or around it; the
    // merge must be refused there too, because objectB has a parent.
    json_value *objectA = pick(pool_[slot()], any_object);
    json_value *objectB = pick(pool_[slot()], held_object);
    if (objectA == nullptr || objectB == nullptr || objectA == objectB)
        return;
    Shape shape_a = shape_of(objectA);
    Shape shape_b = shape_of(objectB);
    require(json_object_merge(objectA, objectB) == nullptr, "a merge took a held objectB");
    require(same_shape(objectA, shape_a) && same_shape(objectB, shape_b),
            "a refused merge changed the objects");
}

void Program::write_subtree()
{
    json_value *value = pick(pool_[slot()], any_value);
    // The format is drawn before the null test, so an empty slot uses up the same format bytes as
    // a full one.
    json_text_format format = take_format(input_);
    if (value == nullptr)
        return;
    check_reads_back(value, require_text_contract(value, format), format);
}

void Program::step()
{
    Operation operation = static_cast<Operation>(input_.byte() % operation_count);
    switch (operation) {
    case new_array:
    case new_object:
        make_container(operation == new_object);
        break;
    case new_string:
        make_string();
        break;
    case new_integer:
    case new_double:
    case new_boolean:
    case new_null:
        make_scalar(operation);
        break;
    case parse_value: {
        json_value *parsed = parse_with_extension(input_.bytes(input_.byte()));
        // Null is an ordinary outcome here, as the bytes need not be JSON. A refused text leaves
        // the pool as it was and draws no slot.
        if (parsed != nullptr)
            place(parsed);
        break;
    }
    case push:
        push_root();
        break;
    case push_refused:
        push_held();
        break;
    case sort:
        // The prototype is picked first and sort_object then picks the object, so both may turn
        // out to be the same value.
        sort_object(pick(pool_[slot()], any_object));
        break;
    case sort_by_plain:
        sort_by_plain_prototype();
        break;
    case merge:
        merge_root();
        break;
    case merge_refused:
        merge_held();
        break;
    case write:
        write_subtree();
        break;
    case release: {
        size_t index = slot();
        json_builder_free(pool_[index]);
        pool_[index] = nullptr;
        break;
    }
    // The modulo in step keeps this value from occurring; the case lets the switch name all the
    // enumerators.
    case operation_count:
        break;
    }
    check_pool();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_without_leaking([&] {
        ByteReader input(data, size);
        // Declared after the reader it refers to, so it is destroyed first, and inside the lambda,
        // so the pool is freed before run_without_leaking gets control back.
        Program program(input);
        while (!input.empty())
            program.step();
    });
    return 0;
}
