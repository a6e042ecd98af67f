/* Measuring and writing JSON text. One walk drives both passes: it hands each
 * piece of text to a sink, which either adds up its size or puts it down. The
 * pieces themselves (escaped strings, digits, doubles) come from the text
 * primitives; what the measure counts for each must match what is written. */
#include "json-builder.h"

#include "double-finish.h"
#include "double-text.h"
#include "integer-text.h"
#include "json-nodes.h"
#include "json-text.h"
#include "six-digits.h"
#include "string-escape.h"
#include "text-sizes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {
const int f_spaces_around_brackets = 1;
const int f_spaces_after_commas = 2;
const int f_spaces_after_colons = 4;
const int f_tabs = 8;
}

namespace {

const json_text_format default_format = {json_layout_one_line, 0, 3};

/*--- Format -------------------------------------------------------------*/

int flags_for_layout(json_text_format format)
{
    const int bits = format.format_bits;
    switch (format.layout) {
    case json_layout_compact:
        return 0;
    case json_layout_indented:
        return ((bits & json_fmt_tab_indent) ? f_tabs : 0) |
               ((bits & json_fmt_tight_colons) ? 0 : f_spaces_after_colons);
    default:
        return ((bits & json_fmt_tight_brackets) ? 0 : f_spaces_around_brackets) |
               ((bits & json_fmt_tight_commas) ? 0 : f_spaces_after_commas) |
               ((bits & json_fmt_tight_colons) ? 0 : f_spaces_after_colons);
    }
}

// What both passes need of a format, worked out once per call.
struct Spacing {
    bool bracket_space;
    bool comma_space;
    bool colon_space;
    bool indented;
    bool crlf;
    char indent_char;
    size_t indent_width; // a negative width counts as 0
    // The bits that change values' text, in every layout.
    bool valid_json;
    DoubleBits double_bits;
};

Spacing spacing_for(json_text_format format)
{
    const int flags = flags_for_layout(format);
    const bool indented = format.layout == json_layout_indented;
    Spacing spacing;
    spacing.bracket_space = (flags & f_spaces_around_brackets) != 0;
    spacing.comma_space = (flags & f_spaces_after_commas) != 0;
    spacing.colon_space = (flags & f_spaces_after_colons) != 0;
    spacing.indented = indented;
    spacing.crlf = indented && (format.format_bits & json_fmt_crlf_breaks) != 0;
    spacing.indent_char = (flags & f_tabs) ? '\t' : ' ';
    spacing.indent_width = format.indent_width > 0 ? static_cast<size_t>(format.indent_width) : 0;
    spacing.valid_json = (format.format_bits & json_fmt_valid_json) != 0;
    spacing.double_bits.exact = (format.format_bits & json_fmt_exact_doubles) != 0;
    spacing.double_bits.valid_json = spacing.valid_json;
    return spacing;
}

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

/*--- Measuring ----------------------------------------------------------*/

// The length of a double's "%g" text, inlined where registers are plenty;
// on 32-bit ARM the walk would spill its own state around it.
[[gnu::always_inline]] inline size_t measured_g_length(double value)
{
#ifdef __SSE2__
    return g_text_length(value);
#else
    return double_g_length(value);
#endif
}

// Adds up sizes by the measure's own rules rather than recounting the text:
// every double counts 2 more than its "%g" text, and in the indented layout
// every line break counts indent_width more; with exact doubles, every size
// is the text's own. A container's brackets, commas, member punctuation and
// line breaks all follow from its length, so they are added up when it opens
// and its children add only their own text. Line breaks and depth stay
// below twice the count of values, which size_t holds. The total has 64 bits:
// each piece adds at most six times its bytes in memory, and no address space
// has more than 2^57 bytes; the sum of levels, a square of the depth, and the
// final products saturate.
class TextMeasure {
public:
    explicit TextMeasure(const Spacing &spacing)
        : bracket_part_(spacing.bracket_space ? 2 : 1),
          comma_part_(spacing.comma_space ? 2 : 1),
          member_part_(spacing.colon_space ? 4 : 3),
          exact_(spacing.double_bits.exact),
          valid_json_(spacing.valid_json),
          spacing_(spacing)
    {
    }

    // A container of length children has length + 1 line breaks: length at
    // the level inside it, the one before its closing bracket at its own.
    void open(bool is_object, uint32_t length)
    {
        // A comma for each child but the first.
        const unsigned per_child = is_object ? comma_part_ + member_part_ : comma_part_;
        total_ += length * uint64_t{per_child} + (2 * bracket_part_ - comma_part_);
        line_breaks_ += size_t{length} + 1;
        const uint64_t levels = saturating_multiply<uint64_t>(length, uint64_t{depth_} + 1);
        level_sum_ = saturating_add(level_sum_, saturating_add<uint64_t>(levels, depth_));
        ++depth_;
    }

    void separator() {}

    void close(bool) { --depth_; }

    static bool failed() { return false; }
    static bool room_for_child() { return true; }

    void member_prefix(const json_object_entry &member)
    {
        total_ += escaped_length(member.name_length, member.name, valid_json_);
    }

    [[gnu::always_inline]] void scalar(const json_value &value)
    {
        switch (value.type) {
        case json_object:
        case json_array:
            total_ += 2;
            break;
        case json_string:
            // The quotes apart: the escaped length may be SIZE_MAX.
            total_ += uint64_t{2} +
                      escaped_length(value.u.string.length, value.u.string.ptr, valid_json_);
            break;
        case json_integer:
            total_ += integer_length(value.u.integer);
            break;
        case json_double:
            if (exact_)
                total_ += double_length_with_bits(value.u.dbl, spacing_.double_bits);
            else if (valid_json_ && !std::isfinite(value.u.dbl))
                total_ += 4; // null
            else
                total_ += measured_g_length(value.u.dbl) + 2;
            break;
        case json_boolean:
            total_ += value.u.boolean ? 4 : 5;
            break;
        case json_null:
            total_ += 4;
            break;
        default:
            break;
        }
    }

    size_t result() const
    {
        uint64_t total = total_;
        if (spacing_.indented) {
            const uint64_t width = spacing_.indent_width;
            const uint64_t break_bytes = spacing_.crlf ? 2 : 1;
            const uint64_t per_break = exact_ ? break_bytes : width + break_bytes;
            total = saturating_add(total, saturating_multiply<uint64_t>(line_breaks_, per_break));
            total = saturating_add(total, saturating_multiply(level_sum_, width));
        }
        return total > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(total);
    }

private:
    const unsigned bracket_part_;
    const unsigned comma_part_;
    const unsigned member_part_; // the quotes, the colon and its space
    const bool exact_;
    const bool valid_json_;
    const Spacing spacing_;
    uint64_t total_ = 1; // the NUL
    size_t line_breaks_ = 0;
    uint64_t level_sum_ = 0;
    size_t depth_ = 0;
};

/*--- Writing ------------------------------------------------------------*/

// Where the text goes. An outlet that is not sized beforehand keeps
// piece_room bytes beyond its limit and drains whenever the text has passed
// the limit. The writer tests the limit once for each child of a container,
// once for each closing bracket, and puts down the bounded pieces in
// between whole: a separator and its line break, a member's name of up to
// longest_part bytes and a scalar together fit in piece_room, and so do an
// opening bracket and its line break after a separator and a name. Strings
// and runs of indentation longer than longest_part are cut to fit, and test
// the limit again when they end.
const size_t piece_room = 1024;
const size_t longest_part = 128;                    // of a string's bytes or a run of indentation
const size_t after_escaped = 4;                     // a closing quote, a colon and a space
const size_t longest_line_break = 2 + longest_part; // CR LF and a run
const size_t longest_short_string = 2 + 2 * longest_part; // quoted, every byte escaped
const size_t longest_separator = 2 + longest_line_break;
const size_t longest_member_prefix = longest_short_string + 2;
// A double is formatted in place, with the formatter's scratch past it.
const size_t longest_scalar = std::max<size_t>(longest_short_string, double_text_capacity + 2);
static_assert(piece_room >= longest_separator + longest_member_prefix + longest_scalar,
              "a child's bounded pieces fit in the room past the limit");

inline uintptr_t address(const json_char *pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// The buffer the measure sized: its limit is the highest address, so it
// never drains, and it has no room past the text for a double's scratch.
class MeasuredBuffer {
public:
    static constexpr bool sized = true;
    explicit MeasuredBuffer(json_char *buffer) : buffer_(buffer) {}
    json_char *start() const { return buffer_; }
    static uintptr_t limit() { return UINTPTR_MAX; }
    static uintptr_t end() { return UINTPTR_MAX; }
    static json_char *drain(json_char *out) { return out; }
    static bool failed() { return false; }

private:
    json_char *const buffer_;
};

// Hands the text to the caller's write function in chunks of exactly
// chunk_bytes, the last one shorter; holds the rest of a piece that passed
// the chunk's end until the next drain. After the first refusal it writes
// nothing more and keeps taking text into its buffer, which the walk then
// abandons.
class ChunkOutlet {
public:
    static constexpr bool sized = false;

    ChunkOutlet(json_char *buffer, size_t chunk_bytes, json_write_fn write, void *context)
        : buffer_(buffer),
          chunk_bytes_(chunk_bytes),
          write_(write),
          context_(context)
    {
    }

    json_char *start() const { return buffer_; }
    uintptr_t limit() const { return address(buffer_ + chunk_bytes_); }
    uintptr_t end() const { return address(buffer_ + chunk_bytes_ + piece_room); }
    bool failed() const { return result_ != 0; }
    int result() const { return result_; }

    json_char *drain(json_char *out)
    {
        const json_char *from = buffer_;
        while (result_ == 0 && static_cast<size_t>(out - from) >= chunk_bytes_) {
            result_ = write_(context_, from, chunk_bytes_);
            from += chunk_bytes_;
        }
        if (result_ != 0)
            return buffer_;
        const size_t rest = static_cast<size_t>(out - from);
        std::memmove(buffer_, from, rest);
        return buffer_ + rest;
    }

    // The last, short chunk.
    void finish(json_char *out)
    {
        out = drain(out);
        if (result_ == 0 && out != buffer_)
            result_ = write_(context_, buffer_, static_cast<size_t>(out - buffer_));
    }

private:
    json_char *const buffer_;
    const size_t chunk_bytes_;
    const json_write_fn write_;
    void *const context_;
    int result_ = 0;
};

// Out of line: GCC takes a block that realloc failed to move for a freed one.
[[gnu::noinline]] json_char *reallocated(json_char *block, size_t size)
{
    return static_cast<json_char *>(std::realloc(block, size));
}

// A heap block that doubles whenever the text passes its limit. When it
// cannot grow it keeps the block it has, which the walk then abandons.
class GrowingOutlet {
public:
    static constexpr bool sized = false;
    static constexpr size_t first_size = 4096;

    GrowingOutlet() : block_(static_cast<json_char *>(std::malloc(first_size))), size_(first_size)
    {
    }
    ~GrowingOutlet() { std::free(block_); }
    GrowingOutlet(const GrowingOutlet &) = delete;
    GrowingOutlet &operator=(const GrowingOutlet &) = delete;

    bool failed() const { return failed_; }
    json_char *start() const { return block_; }
    uintptr_t limit() const { return address(block_ + size_ - piece_room); }
    uintptr_t end() const { return address(block_ + size_); }

    json_char *drain(json_char *out)
    {
        const size_t used = static_cast<size_t>(out - block_);
        const size_t doubled = 2 * size_;
        json_char *const grown = doubled > size_ ? reallocated(block_, doubled) : nullptr;
        if (grown == nullptr) {
            failed_ = true;
            return block_;
        }
        block_ = grown;
        size_ = doubled;
        return block_ + used;
    }

    // Hands the block over, cut down to the text and its NUL when that
    // frees much; a failed cut leaves the larger block, which is as good.
    json_char *release(json_char *end)
    {
        const size_t used = static_cast<size_t>(end - block_);
        json_char *text = block_;
        if (size_ - used > first_size) {
            json_char *const fitted = reallocated(block_, used);
            if (fitted != nullptr)
                text = fitted;
        }
        block_ = nullptr;
        return text;
    }

private:
    json_char *block_;
    size_t size_;
    bool failed_ = block_ == nullptr;
};

// Any outlet behind one face, so that one copy of the writer serves all
// three (a copy per outlet costs 1.3 KiB of the armhf library): a drain is
// rare enough to go through a pointer, and the room it leaves is kept here
// for the writer to read directly.
class AnyOutlet {
public:
    template <class Outlet>
    explicit AnyOutlet(Outlet &outlet)
        : outlet_(&outlet),
          drain_(drain_through<Outlet>),
          room_{outlet.start(), outlet.limit(), outlet.end(), outlet.failed()},
          sized_(Outlet::sized)
    {
    }

    // Whether the measure sized the outlet: it never drains, and nothing
    // may be written past the text, not even a double's scratch.
    bool sized() const { return sized_; }

    json_char *start() const { return room_.out; }
    // As addresses: the measured buffer's are no pointers into it.
    uintptr_t limit() const { return room_.limit; }
    uintptr_t end() const { return room_.end; }
    bool failed() const { return room_.failed; }

    json_char *drain(json_char *out)
    {
        room_ = drain_(outlet_, out);
        return room_.out;
    }

private:
    struct Room {
        json_char *out;
        uintptr_t limit;
        uintptr_t end;
        bool failed;
    };

    template <class Outlet>
    static Room drain_through(void *outlet, json_char *out)
    {
        Outlet &drained = *static_cast<Outlet *>(outlet);
        json_char *const next = drained.drain(out);
        return {next, drained.limit(), drained.end(), drained.failed()};
    }

    void *const outlet_;
    Room (*const drain_)(void *outlet, json_char *out);
    Room room_;
    const bool sized_;
};

// Where the writer stands, kept apart from it: the calls that stay calls
// move a copy of it, so that the writer's address never escapes and its
// fields stay in registers. Otherwise each piece would store and reload
// them, since the writer's stores are bytes, which may alias anything. The
// copy goes by reference: returned by value, its slot's address was
// recomputed and spilled for every child on 32-bit ARM.
struct Cursor {
    json_char *out;
    uintptr_t limit; // 0 once the outlet failed
    bool failed;
};

// A failed outlet is not drained again: the text goes on at its start, to
// be abandoned, and a limit of 0 has the next test stop the walk.
[[gnu::noinline]] void refill_cursor(AnyOutlet &outlet, Cursor &at)
{
    if (at.failed) {
        at.out = outlet.start();
    } else {
        at.out = outlet.drain(at.out);
        at.failed = outlet.failed();
    }
    at.limit = at.failed ? 0 : outlet.limit();
}

// Whole when the room left holds the bytes escaped, else as much as it
// holds each time the outlet drains; nothing more once it failed. Ends with
// room for what follows, as a short string does. One inlined copy of the
// escaping serves the parts and the rest.
[[gnu::noinline]] void put_long_escaped(AnyOutlet &outlet, Cursor &at, size_t length,
                                        const json_char *bytes, bool valid_json)
{
    const size_t widest = valid_json ? widest_escape : 2; // bytes of text for one byte
    while (!at.failed) {
        const size_t room = static_cast<size_t>(outlet.end() - address(at.out)) - after_escaped;
        const size_t part = std::min(length, room / widest);
        at.out += write_escaped(at.out, part, bytes, valid_json);
        if (part == length) {
            if (address(at.out) > at.limit)
                refill_cursor(outlet, at);
            return;
        }
        bytes += part;
        length -= part;
        refill_cursor(outlet, at);
    }
}

// Puts the text down through the outlet.
class TextWriter {
public:
    TextWriter(AnyOutlet &outlet, const Spacing &spacing)
        : out_(outlet.start()),
          limit_(outlet.limit()),
          outlet_(outlet),
          spacing_(spacing),
          failed_(outlet.failed()),
          doubles_in_room_(!outlet.sized() && !spacing.double_bits.exact && !spacing.valid_json),
          escaped_part_(outlet.sized()       ? SIZE_MAX
                        : spacing.valid_json ? longest_part / 3
                                             : longest_part)
    {
    }

    bool failed() const { return failed_; }

    // The one test of the limit before a child's pieces; false once the
    // outlet has failed, here or in a piece before.
    [[gnu::always_inline]] bool room_for_child()
    {
        if (address(out_) <= limit_)
            return true;
        refill();
        return !failed_;
    }

    void open(bool is_object, uint32_t)
    {
        *out_++ = is_object ? '{' : '[';
        if (spacing_.bracket_space)
            *out_++ = ' ';
        if (spacing_.indented) {
            indent_ += spacing_.indent_width;
            line_break();
        }
    }

    void separator()
    {
        *out_++ = ',';
        if (spacing_.comma_space)
            *out_++ = ' ';
        if (spacing_.indented)
            line_break();
    }

    void close(bool is_object)
    {
        make_room();
        if (spacing_.indented) {
            indent_ -= spacing_.indent_width;
            line_break();
        }
        if (spacing_.bracket_space)
            *out_++ = ' ';
        *out_++ = is_object ? '}' : ']';
    }

    void member_prefix(const json_object_entry &member)
    {
        *out_++ = '"';
        put_escaped(member.name_length, member.name);
        out_[0] = '"';
        out_[1] = ':';
        out_ += 2;
        if (spacing_.colon_space)
            *out_++ = ' ';
    }

    [[gnu::always_inline]] void scalar(const json_value &value)
    {
        switch (value.type) {
        case json_object:
            put("{}", 2);
            break;
        case json_array:
            put("[]", 2);
            break;
        case json_string:
            *out_++ = '"';
            put_escaped(value.u.string.length, value.u.string.ptr);
            *out_++ = '"';
            break;
        case json_integer:
            out_ = write_integer(out_, value.u.integer);
            break;
        case json_double:
            if (doubles_in_room_)
                out_ = write_double_in_room(out_, value.u.dbl);
            else if (spacing_.double_bits.exact || spacing_.valid_json)
                out_ = write_double_with_bits(out_, value.u.dbl, spacing_.double_bits);
            else
                out_ = write_double(out_, value.u.dbl);
            break;
        case json_boolean:
            if (value.u.boolean)
                put("true", 4);
            else
                put("false", 5);
            break;
        case json_null:
            put("null", 4);
            break;
        default:
            break;
        }
    }

    // The end of the text, where its NUL goes; room for the NUL is made.
    json_char *end()
    {
        make_room();
        return out_;
    }

private:
    void make_room()
    {
        if (address(out_) > limit_)
            refill();
    }

    void refill()
    {
        Cursor at = cursor();
        refill_cursor(outlet_, at);
        move_to(at);
    }

    Cursor cursor() const { return {out_, limit_, failed_}; }

    void move_to(Cursor at)
    {
        out_ = at.out;
        limit_ = at.limit;
        failed_ = at.failed;
    }

    void put(const char *text, size_t length)
    {
        std::memcpy(out_, text, length);
        out_ += length;
    }

    // The escaped bytes whole when they surely fit in the room left, else
    // in parts that do; the quotes, colon and space around them fit too. A
    // byte takes up to 2 bytes of text, 6 in valid JSON, so parts are a
    // third as long there.
    [[gnu::always_inline]] void put_escaped(size_t length, const json_char *bytes)
    {
        if (length <= escaped_part_) {
            out_ += write_escaped(out_, length, bytes, spacing_.valid_json);
            return;
        }
        Cursor at = cursor();
        put_long_escaped(outlet_, at, length, bytes, spacing_.valid_json);
        move_to(at);
    }

    [[gnu::always_inline]] void line_break()
    {
        if (spacing_.crlf)
            *out_++ = '\r';
        *out_++ = '\n';
        uint64_t count = indent_;
        for (; count > longest_part; count -= longest_part) {
            put_indentation(longest_part);
            make_room();
        }
        put_indentation(static_cast<size_t>(count));
    }

    // Whole words of the indent character, the last one ending where the
    // run ends, so that a run of up to two words takes two stores; a short
    // run by halves or bytes that overlap likewise.
    void put_indentation(size_t count)
    {
        json_char *const out = out_;
        out_ += count;
        if (count >= word_bytes) {
            std::memcpy(out, &indent_word_, word_bytes);
            for (size_t done = word_bytes; done + word_bytes < count; done += word_bytes)
                std::memcpy(out + done, &indent_word_, word_bytes);
            std::memcpy(out + count - word_bytes, &indent_word_, word_bytes);
        } else if (has_half_words && count >= half_bytes) {
            std::memcpy(out, &indent_word_, half_bytes);
            std::memcpy(out + count - half_bytes, &indent_word_, half_bytes);
        } else if (count != 0) {
            out[0] = spacing_.indent_char;
            out[count / 2] = spacing_.indent_char;
            out[count - 1] = spacing_.indent_char;
        }
    }

    json_char *out_;
    uintptr_t limit_;
    AnyOutlet &outlet_;
    const Spacing spacing_;
    const Word indent_word_ = byte_ones * static_cast<unsigned char>(spacing_.indent_char);
    // Indent characters of the current line: past SIZE_MAX where size_t has
    // 32 bits. Past 64 bits only after more text than that has gone down.
    uint64_t indent_ = 0;
    bool failed_;
    const bool doubles_in_room_; // with the formatter's scratch past the text
    // The longest string put down whole: any in the measured buffer.
    const size_t escaped_part_;
};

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
