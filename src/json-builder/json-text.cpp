/* Measuring and writing JSON text: the spine. One walk drives both passes:
 * it hands each piece of text to a sink, the measure (text-measure.h) or the
 * writer (text-writer.h), which either adds up its size or puts it down.
 * The format is reduced once per call (text-format.h); the pieces
 * themselves come from the text primitives, and what the measure counts for
 * each must match what is written. */
#include "json-builder.h"

#include "json-nodes.h"
#include "json-text.h"
#include "text-format.h"
#include "text-measure.h"
#include "text-outlets.h"
#include "text-writer.h"

#include <cstddef>
#include <cstdint>

extern "C" {
const int f_spaces_around_brackets = 1;
const int f_spaces_after_commas = 2;
const int f_spaces_after_colons = 4;
const int f_tabs = 8;
}

namespace {

const json_text_format default_format = {json_layout_one_line, 0, 3};

/*--- The walk -----------------------------------------------------------*/

static_assert(offsetof(json_value, u.object.length) == offsetof(json_value, u.array.length),
              "child_count reads an object's length through the array member");

// Only containers with children are entered; an empty one is a scalar here.
inline bool is_entered(const json_value *value)
{
    return is_container(value) && child_count(value) != 0;
}

// Puts down the container's text from where its walk_index stands up to its
// next child that must be entered, and returns that child; or puts down the
// rest of the container, closing bracket included, and returns null. A sink
// that fails stops it before the next child, with walk_index where it stood.
template <class Sink>
json_value *next_child_to_enter(json_value *container, Sink &sink)
{
    json_build_node *const node = node_of(container);
    const bool is_object = container->type == json_object;
    const uint32_t length = child_count(container);
    uint32_t index = node->walk_index;
    if (index == 0)
        sink.open(is_object, length);
    for (; index < length; ++index) {
        if (!sink.room_for_child())
            return nullptr;
        if (index != 0)
            sink.separator();
        json_value *child;
        if (is_object) {
            const json_object_entry &member = container->u.object.values[index];
            sink.member_prefix(member);
            child = member.value;
        } else {
            child = container->u.array.values[index];
        }
        if (is_entered(child)) {
            node->walk_index = index + 1;
            return child;
        }
        sink.scalar(*child);
    }
    node->walk_index = 0;
    sink.close(is_object);
    return nullptr;
}

// After a sink failed: the containers from container up to top, all of
// them entered, are the ones whose walk_index a finished walk would have
// set back.
void abandon_walk(json_value *container, const json_value *top)
{
    for (;; container = container->parent) {
        node_of(container)->walk_index = 0;
        if (container == top)
            return;
    }
}

// Depth first without recursion: a container's walk_index keeps its place,
// parent leads back. Stops after the value given, root or not, or as soon
// as the sink fails, with every walk_index set back. Every container on the
// way is entered: a child given back is, and so is the parent of one.
template <class Sink>
void walk(json_value *const top, Sink &sink)
{
    if (top == nullptr)
        return;
    if (!is_entered(top)) {
        sink.scalar(*top);
        return;
    }
    json_value *container = top;
    for (;;) {
        json_value *const child = next_child_to_enter(container, sink);
        if (child != nullptr) {
            container = child;
            continue;
        }
        // Only here: a failed sink gives no child at its next test of
        // room, in this container or in the child it gave before.
        if (sink.failed()) {
            abandon_walk(container, top);
            return;
        }
        if (container == top)
            return;
        container = container->parent;
    }
}

} // namespace

size_t json_measure_ex(json_value *value, json_text_format format)
{
    TextMeasure measure(spacing_for(format));
    walk(value, measure);
    return measure.result();
}

size_t json_measure(json_value *value)
{
    return json_measure_ex(value, default_format);
}

namespace {

// The text in one pass; the end of it, with room for a NUL, or null when
// the outlet failed.
json_char *write_in_one_pass(json_value *value, json_text_format format, AnyOutlet outlet)
{
    TextWriter writer(outlet, spacing_for(format));
    walk(value, writer);
    json_char *const end = writer.end();
    return outlet.failed() ? nullptr : end;
}

} // namespace

void json_serialize_ex(json_char *buffer, json_value *value, json_text_format format)
{
    MeasuredBuffer outlet(buffer);
    *write_in_one_pass(value, format, AnyOutlet(outlet)) = '\0';
}

void json_serialize(json_char *buffer, json_value *value)
{
    json_serialize_ex(buffer, value, default_format);
}

int serialize_in_chunks(json_value *value, json_text_format format, json_write_fn write,
                        void *context, size_t chunk_bytes)
{
    json_char buffer[json_write_chunk + piece_room];
    ChunkOutlet outlet(buffer, chunk_bytes, write, context);
    json_char *const end = write_in_one_pass(value, format, AnyOutlet(outlet));
    if (end != nullptr)
        outlet.finish(end);
    return outlet.result();
}

int json_serialize_to(json_value *value, json_text_format format, json_write_fn write,
                      void *context)
{
    return serialize_in_chunks(value, format, write, context, json_write_chunk);
}

json_char *json_serialize_alloc(json_value *value, json_text_format format, size_t *length)
{
    GrowingOutlet outlet;
    if (outlet.failed())
        return nullptr;
    json_char *const end = write_in_one_pass(value, format, AnyOutlet(outlet));
    if (end == nullptr)
        return nullptr;
    *end = '\0';
    if (length != nullptr)
        *length = static_cast<size_t>(end - outlet.start());
    return outlet.release(end + 1);
}
