/* Builder values: constructors, pushes, adoption, sort, merge and release. */
#include "json-builder.h"

#include "json-nodes.h"

/* The type preconditions are part of the contract in every build. */
#undef NDEBUG
#include <assert.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

const size_t json_builder_extra = sizeof(json_build_node) - sizeof(json_value);

/* Every constructor makes exactly one zero-filled record of the full size. */
static json_value *new_record(json_type type)
{
    json_build_node *node = calloc(1, sizeof *node);
    if (node == NULL)
        return NULL;
    node->from_builder = 1;
    node->base.type = type;
    return &node->base;
}

/* Byte count of count slots, or 0 when it cannot be addressed. */
static int slot_bytes(size_t count, size_t slot_size, size_t *bytes)
{
    if (count > SIZE_MAX / slot_size)
        return 0;
    *bytes = count * slot_size;
    return 1;
}

/* Counts and lengths are stored in unsigned fields of json_value. */
static int fits_unsigned(size_t count)
{
#if SIZE_MAX > UINT_MAX
    return count <= UINT_MAX;
#else
    (void)count;
    return 1;
#endif
}

/* A zero-byte request may legally give null; a vector of no slots is valid. */
static int allocation_failed(const void *block, size_t bytes)
{
    return block == NULL && bytes != 0;
}

/* A NUL-terminated copy of length bytes, or null when none can be made. */
static json_char *copy_of_text(const json_char *bytes, size_t length)
{
    if (!fits_unsigned(length) || length == SIZE_MAX)
        return NULL;
    json_char *copy = malloc(length + 1);
    if (copy == NULL)
        return NULL;
    memcpy(copy, bytes, length);
    copy[length] = 0;
    return copy;
}

/*--- Adoption -----------------------------------------------------------*/

static void release_name_copies(json_object_entry *members, char **originals, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        free(members[i].name);
        members[i].name = originals[i];
    }
}

/* A parsed object's names live in its vector's block; a marked object owns
 * each name as a block of its own. On failure the parser's names are put
 * back, so the object stays unmarked and nothing leaks. */
static int copy_member_names(json_value *object)
{
    unsigned count = object->u.object.length;
    json_object_entry *members = object->u.object.values;
    if (count == 0)
        return 1;
    size_t table_bytes;
    if (!slot_bytes(count, sizeof(char *), &table_bytes))
        return 0;
    char **originals = malloc(table_bytes);
    if (originals == NULL)
        return 0;
    for (unsigned i = 0; i < count; ++i) {
        size_t size = (size_t)members[i].name_length + 1;
        char *copy = size == 0 ? NULL : malloc(size);
        if (copy == NULL) {
            release_name_copies(members, originals, i);
            free(originals);
            return 0;
        }
        memcpy(copy, members[i].name, size);
        originals[i] = members[i].name;
        members[i].name = copy;
    }
    free(originals);
    return 1;
}

/* Marks a value as a builder value; shallow, children are not visited. */
static int adopt_value(json_value *value)
{
    json_build_node *node = node_of(value);
    if (node->from_builder)
        return 1;
    if (value->type == json_object && !copy_member_names(value))
        return 0;
    node->from_builder = 1;
    return 1;
}

/*--- Constructors -------------------------------------------------------*/

static json_value *new_container(json_type type, size_t count, size_t slot_size)
{
    size_t bytes;
    if (!fits_unsigned(count) || !slot_bytes(count, slot_size, &bytes))
        return NULL;
    json_value *value = new_record(type);
    if (value == NULL)
        return NULL;
    void *vector = type == json_object ? calloc(count, slot_size) : malloc(bytes);
    if (allocation_failed(vector, bytes)) {
        free(value);
        return NULL;
    }
    if (type == json_object)
        value->u.object.values = vector;
    else
        value->u.array.values = vector;
    node_of(value)->spare_slots = (uint32_t)count;
    return value;
}

json_value *json_array_new(size_t count)
{
    return new_container(json_array, count, sizeof(json_value *));
}

json_value *json_object_new(size_t count)
{
    return new_container(json_object, count, sizeof(json_object_entry));
}

json_value *json_string_new_nocopy(size_t length, json_char *bytes)
{
    if (bytes == NULL || !fits_unsigned(length))
        return NULL;
    json_value *value = new_record(json_string);
    if (value == NULL)
        return NULL;
    value->u.string.length = (unsigned)length;
    value->u.string.ptr = bytes;
    return value;
}

json_value *json_string_new_length(size_t length, const json_char *bytes)
{
    if (bytes == NULL)
        return NULL;
    json_char *copy = copy_of_text(bytes, length);
    if (copy == NULL)
        return NULL;
    json_value *value = json_string_new_nocopy(length, copy);
    if (value == NULL)
        free(copy);
    return value;
}

json_value *json_string_new(const json_char *text)
{
    if (text == NULL)
        return NULL;
    return json_string_new_length(strlen(text), text);
}

json_value *json_integer_new(json_int_t integer)
{
    json_value *value = new_record(json_integer);
    if (value != NULL)
        value->u.integer = integer;
    return value;
}

json_value *json_double_new(double dbl)
{
    json_value *value = new_record(json_double);
    if (value != NULL)
        memcpy(&value->u.dbl, &dbl, sizeof dbl); /* bit for bit, NaN payloads too */
    return value;
}

json_value *json_boolean_new(int boolean)
{
    json_value *value = new_record(json_boolean);
    if (value != NULL)
        value->u.boolean = boolean;
    return value;
}

json_value *json_null_new(void)
{
    return new_record(json_null);
}

/*--- Pushes -------------------------------------------------------------*/

/* Uses a spare slot, else grows the vector to exactly length + 1 slots.
 * On failure the vector is as it was. */
static int reserve_slot(json_value *container, unsigned length, void **vector, size_t slot_size)
{
    json_build_node *node = node_of(container);
    if (node->spare_slots > 0) {
        node->spare_slots--;
        return 1;
    }
    size_t bytes;
    if (length == UINT_MAX || !slot_bytes((size_t)length + 1, slot_size, &bytes))
        return 0;
    void *grown = realloc(*vector, bytes);
    if (grown == NULL)
        return 0;
    *vector = grown;
    return 1;
}

/* An array's and an object's length share their place in the union. */
static int has_children(const json_value *value)
{
    return (value->type == json_array || value->type == json_object) && value->u.array.length > 0;
}

static int is_ancestor(const json_value *value, const json_value *descendant)
{
    for (const json_value *up = descendant->parent; up != NULL; up = up->parent) {
        if (up == value)
            return 1;
    }
    return 0;
}

/* Attaching value inside its own tree would close a loop that the release
 * and the writers walk for ever. Only a value with children can be an
 * ancestor, so pushing scalars and empty containers, as a tree built top
 * down does, never climbs. */
static int closes_cycle(const json_value *value, const json_value *inside)
{
    return has_children(value) && is_ancestor(value, inside);
}

/* A value already held, a container into itself, or into its descendant. */
static int push_refused(json_value *container, json_value *value)
{
    return value->parent != NULL || value == container || closes_cycle(value, container);
}

json_value *json_array_push(json_value *array, json_value *value)
{
    if (array == NULL || value == NULL)
        return NULL;
    assert(array->type == json_array);
    if (push_refused(array, value))
        return NULL;
    if (!adopt_value(array) || !adopt_value(value))
        return NULL;
    void *vector = array->u.array.values;
    if (!reserve_slot(array, array->u.array.length, &vector, sizeof(json_value *)))
        return NULL;
    array->u.array.values = vector;
    array->u.array.values[array->u.array.length++] = value;
    value->parent = array;
    return value;
}

json_value *json_object_push_nocopy(json_value *object, size_t length, json_char *name,
                                    json_value *value)
{
    if (object == NULL || name == NULL || value == NULL)
        return NULL;
    assert(object->type == json_object);
    if (!fits_unsigned(length) || push_refused(object, value))
        return NULL;
    if (!adopt_value(object) || !adopt_value(value))
        return NULL;
    void *vector = object->u.object.values;
    if (!reserve_slot(object, object->u.object.length, &vector, sizeof(json_object_entry)))
        return NULL;
    object->u.object.values = vector;
    json_object_entry *member = &object->u.object.values[object->u.object.length++];
    member->name = name;
    member->name_length = (unsigned)length;
    member->value = value;
    value->parent = object;
    return value;
}

json_value *json_object_push_length(json_value *object, size_t length, const json_char *name,
                                    json_value *value)
{
    if (object == NULL || name == NULL || value == NULL)
        return NULL;
    assert(object->type == json_object);
    json_char *copy = copy_of_text(name, length);
    if (copy == NULL)
        return NULL;
    if (json_object_push_nocopy(object, length, copy, value) == NULL) {
        free(copy);
        return NULL;
    }
    return value;
}

json_value *json_object_push(json_value *object, const json_char *name, json_value *value)
{
    if (name == NULL)
        return NULL;
    return json_object_push_length(object, strlen(name), name, value);
}

/*--- Editing ------------------------------------------------------------*/

static int names_match(const json_object_entry *a, const json_object_entry *b)
{
    return a->name_length == b->name_length && memcmp(a->name, b->name, a->name_length) == 0;
}

static void swap_members(json_object_entry *members, unsigned i, unsigned j)
{
    json_object_entry held = members[i];
    members[i] = members[j];
    members[j] = held;
}

void json_object_sort(json_value *object, json_value *proto)
{
    if (object == NULL || proto == NULL)
        return;
    if (!adopt_value(object))
        return;
    assert(object->type == json_object);
    assert(proto->type == json_object);

    json_object_entry *members = object->u.object.values;
    unsigned count = object->u.object.length;
    unsigned placed = 0;
    /* Members before placed are final, so each scan starts there; with a
     * repeated prototype name that keeps placed members where they are. */
    for (unsigned p = 0; p < proto->u.object.length; ++p) {
        /* A copy: proto may be object itself, whose entries the swaps move. */
        json_object_entry wanted = proto->u.object.values[p];
        for (unsigned j = placed; j < count; ++j) {
            if (names_match(&members[j], &wanted))
                swap_members(members, placed++, j);
        }
    }
}

/* Makes room for incoming members in objectA: spare slots first, else one
 * realloc to length + spare + incoming, keeping the old spare slots spare. */
static int make_room(json_value *objectA, unsigned incoming)
{
    json_build_node *node = node_of(objectA);
    if (incoming <= node->spare_slots) {
        node->spare_slots -= incoming;
        return 1;
    }
    uint64_t length = objectA->u.object.length;
    uint64_t slots = length + node->spare_slots + incoming;
    size_t bytes;
    if (length + incoming > UINT_MAX || slots > SIZE_MAX ||
        !slot_bytes((size_t)slots, sizeof(json_object_entry), &bytes))
        return 0;
    json_object_entry *grown = realloc(objectA->u.object.values, bytes);
    if (grown == NULL)
        return 0;
    objectA->u.object.values = grown;
    return 1;
}

json_value *json_object_merge(json_value *objectA, json_value *objectB)
{
    if (objectA == NULL || objectB == NULL)
        return NULL;
    assert(objectA->type == json_object);
    assert(objectB->type == json_object);
    assert(objectA != objectB);
    if (objectB->parent != NULL || closes_cycle(objectB, objectA))
        return NULL;
    if (!adopt_value(objectA) || !adopt_value(objectB))
        return NULL;
    unsigned incoming = objectB->u.object.length;
    if (!make_room(objectA, incoming))
        return NULL;

    /* Indexed per member: a parsed empty object has no vector at all, and
     * even an offset of 0 from a null pointer is undefined. */
    unsigned length = objectA->u.object.length;
    for (unsigned i = 0; i < incoming; ++i) {
        json_object_entry *target = &objectA->u.object.values[length + i];
        *target = objectB->u.object.values[i];
        target->value->parent = objectA;
    }
    objectA->u.object.length += incoming;
    free(objectB->u.object.values);
    free(objectB);
    return objectA;
}

/*--- Release ------------------------------------------------------------*/

/* Takes the next child to release, counting the container's length down, or
 * releases the empty container's vector and gives null. */
static json_value *next_child_to_release(json_value *container)
{
    if (container->type == json_array) {
        if (container->u.array.length == 0) {
            free(container->u.array.values);
            return NULL;
        }
        return container->u.array.values[--container->u.array.length];
    }
    if (container->u.object.length == 0) {
        free(container->u.object.values);
        return NULL;
    }
    json_object_entry *member = &container->u.object.values[--container->u.object.length];
    if (node_of(container)->from_builder)
        free(member->name);
    return member->value;
}

void json_builder_free(json_value *value)
{
    if (value == NULL)
        return;
    value->parent = NULL; /* the walk ends at this value */
    json_value *current = value;
    while (current != NULL) {
        if (is_container(current)) {
            json_value *child = next_child_to_release(current);
            if (child != NULL) {
                current = child;
                continue;
            }
        } else if (current->type == json_string) {
            free(current->u.string.ptr);
        }
        json_value *parent = current->parent;
        free(current);
        current = parent;
    }
}
