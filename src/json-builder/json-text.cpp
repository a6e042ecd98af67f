/* Measuring and writing JSON text. One walk drives both passes: it hands each
 * piece of text to a sink, which either adds up its size or puts it down. */
#include "json-builder.h"

#include "digit-pairs.h"
#include "double-text.h"

#include <cstdint>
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
    return spacing;
}

/*--- Strings ------------------------------------------------------------*/

// The letter after the backslash for each byte that is escaped, else 0. No
// byte from 0x60 up is escaped, so the table stops there.
struct EscapeTable {
    unsigned char letter[0x60];
};

constexpr EscapeTable make_escape_table()
{
    EscapeTable table{};
    table.letter[0x08] = 'b';
    table.letter[0x09] = 't';
    table.letter[0x0a] = 'n';
    table.letter[0x0c] = 'f';
    table.letter[0x0d] = 'r';
    table.letter[0x22] = '"';
    table.letter[0x5c] = '\\';
    return table;
}

constexpr EscapeTable escape_table = make_escape_table();

inline unsigned char escape_letter(unsigned char byte)
{
    return byte < sizeof escape_table.letter ? escape_table.letter[byte] : 0;
}

// Strings are scanned a machine word at a time: 8 bytes here, 4 on 32-bit ARM.
using Word = uintptr_t;
const size_t word_bytes = sizeof(Word);
constexpr Word byte_ones = ~Word(0) / 0xff;
constexpr Word byte_high_bits = byte_ones * 0x80;
constexpr Word byte_low_bits = byte_ones * 0x7f;

const size_t half_bytes = sizeof(uint32_t);
const bool has_half_words = word_bytes > half_bytes;

inline Word load_word(const unsigned char *from)
{
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

// The high bit of each byte of the word that is escaped, and no other bit.
// Sums run on the low seven bits of each byte, so that no carry crosses
// into the next byte; a byte with its own high bit set is never escaped.
inline Word escape_mask(Word word)
{
    const Word low = word & byte_low_bits;
    const Word not_quote = (low ^ (byte_ones * '"')) + byte_low_bits;
    const Word not_backslash = (low ^ (byte_ones * '\\')) + byte_low_bits;
    const Word not_0b = (low ^ (byte_ones * 0x0b)) + byte_low_bits;
    const Word from_08_to_0d = (low + byte_ones * (0x80 - 0x08)) & ~(low + byte_ones * (0x80 - 0x0e));
    const Word escaped = ~(not_quote & not_backslash) | (from_08_to_0d & not_0b);
    return escaped & ~word & byte_high_bits;
}

// Nonzero when the word may hold an escaped byte: one below 0x20, a quote
// or a backslash. Cheaper than the exact mask, and exact when zero, since a
// lane borrows only where one of those bytes stands.
inline Word may_need_escapes(Word word)
{
    const Word below_space = word - byte_ones * 0x20;
    const Word quote_is_zero = (word ^ (byte_ones * '"')) - byte_ones;
    const Word backslash_is_zero = (word ^ (byte_ones * '\\')) - byte_ones;
    return (below_space | quote_is_zero | backslash_is_zero) & ~word & byte_high_bits;
}

// Adds up the bytes of the mask: each 0 or 1, summed into the top byte.
inline size_t bytes_in_mask(Word mask)
{
    return static_cast<size_t>(((mask >> 7) * byte_ones) >> (8 * (word_bytes - 1)));
}

inline size_t escapes_in_word(Word word)
{
    return may_need_escapes(word) == 0 ? 0 : bytes_in_mask(escape_mask(word));
}

// The index, in memory order, of the first byte the mask marks.
inline size_t first_byte_in_mask(Word mask)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<size_t>(__builtin_ctzl(mask)) / 8;
#else
    return static_cast<size_t>(__builtin_clzl(mask)) / 8;
#endif
}

// The shift that puts a byte in the lane of the given memory position.
inline unsigned lane_shift(size_t position)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<unsigned>(8 * position);
#else
    return static_cast<unsigned>(8 * (word_bytes - 1 - position));
#endif
}

// The lanes of the first count bytes in memory, count below word_bytes.
inline Word lanes_of_first(size_t count)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return (Word(1) << (8 * count)) - 1;
#else
    return ~(~Word(0) >> (8 * count));
#endif
}

// Fewer than word_bytes bytes as a word, read without going past their end:
// two halves or three bytes, which overlap when the count is not a power of
// two. The lanes after them hold spaces, which are neither escaped nor taken
// for bytes that may be.
inline Word load_short(const unsigned char *from, size_t count)
{
    const Word spaces_after = byte_ones * ' ' & ~lanes_of_first(count);
    if (has_half_words && count >= half_bytes) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, from, half_bytes);
        std::memcpy(&last, from + count - half_bytes, half_bytes);
        // Each half's lowest-addressed byte goes to its lane.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        return spaces_after | Word(first) | (Word(last) << lane_shift(count - half_bytes));
#else
        return spaces_after | (Word(first) << lane_shift(half_bytes - 1)) |
               (Word(last) << lane_shift(count - 1));
#endif
    }
    if (count == 0)
        return spaces_after;
    return spaces_after | (Word(from[0]) << lane_shift(0)) |
           (Word(from[count / 2]) << lane_shift(count / 2)) |
           (Word(from[count - 1]) << lane_shift(count - 1));
}

// Copies fewer than word_bytes bytes the same way.
inline void copy_short(json_char *out, const unsigned char *from, size_t count)
{
    if (has_half_words && count >= half_bytes) {
        std::memcpy(out, from, half_bytes);
        std::memcpy(out + count - half_bytes, from + count - half_bytes, half_bytes);
    } else if (count != 0) {
        out[0] = static_cast<json_char>(from[0]);
        out[count / 2] = static_cast<json_char>(from[count / 2]);
        out[count - 1] = static_cast<json_char>(from[count - 1]);
    }
}

// Clean words are cleared by the cheap test; from the first word it cannot
// clear on, the string is counted exactly without a branch per word, since
// a string with one escape tends to hold more.
inline size_t escaped_length(size_t length, const json_char *bytes)
{
    const unsigned char *from = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = from + length;
    for (; static_cast<size_t>(end - from) >= word_bytes; from += word_bytes) {
        if (may_need_escapes(load_word(from)) != 0)
            break;
    }
    size_t escapes = 0;
    for (; static_cast<size_t>(end - from) >= word_bytes; from += word_bytes)
        escapes += bytes_in_mask(escape_mask(load_word(from)));
    escapes += escapes_in_word(load_short(from, static_cast<size_t>(end - from)));
    return length + escapes;
}

// Byte by byte, for the few short ends that hold an escape: out of line, so
// that the inlined copies of the word loop stay small.
[[gnu::noinline]] json_char *write_escaped_bytes(json_char *out, const unsigned char *from,
                                                 const unsigned char *end)
{
    for (; from != end; ++from) {
        const unsigned char letter = escape_letter(*from);
        if (letter != 0) {
            out[0] = '\\';
            out[1] = static_cast<json_char>(letter);
            out += 2;
        } else {
            *out++ = static_cast<json_char>(*from);
        }
    }
    return out;
}

// A word is stored whole before its first escape is known; there is room,
// since the text still to come is at least as long as the bytes to read.
// Inlined where it is used, like the writer's scalar: the output pointer
// then stays in a register through the walk.
[[gnu::always_inline]] inline size_t write_escaped(json_char *destination, size_t length,
                                                   const json_char *bytes)
{
    const unsigned char *from = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = from + length;
    json_char *out = destination;
    while (static_cast<size_t>(end - from) >= word_bytes) {
        const Word word = load_word(from);
        std::memcpy(out, &word, sizeof word);
        const Word mask = may_need_escapes(word) == 0 ? 0 : escape_mask(word);
        if (mask == 0) {
            from += word_bytes;
            out += word_bytes;
            continue;
        }
        const size_t plain = first_byte_in_mask(mask);
        from += plain;
        out += plain;
        out[0] = '\\';
        out[1] = static_cast<json_char>(escape_letter(*from++));
        out += 2;
    }
    const size_t rest = static_cast<size_t>(end - from);
    if (may_need_escapes(load_short(from, rest)) == 0) {
        copy_short(out, from, rest);
        return static_cast<size_t>(out + rest - destination);
    }
    return static_cast<size_t>(write_escaped_bytes(out, from, end) - destination);
}

/*--- Numbers ------------------------------------------------------------*/

// As unsigned, so that the most negative value has a magnitude too; without
// a branch, since signs in a document follow no pattern a CPU could learn.
inline uint64_t magnitude_of(json_int_t value)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    const uint64_t all_ones_if_negative = 0 - (bits >> 63);
    return (bits ^ all_ones_if_negative) - all_ones_if_negative;
}

// Digits come from 32-bit arithmetic: on 32-bit ARM each 64-bit division by
// a constant is a chain of multiplies. A magnitude above UINT32_MAX has at
// least ten digits, so splitting off its low nine costs one 64-bit division
// and leaves a shorter number.
const uint32_t nine_digits = 1000000000;

const uint64_t powers_of_ten[20] = {1,
                                    10,
                                    100,
                                    1000,
                                    10000,
                                    100000,
                                    1000000,
                                    10000000,
                                    100000000,
                                    1000000000,
                                    10000000000,
                                    100000000000,
                                    1000000000000,
                                    10000000000000,
                                    100000000000000,
                                    1000000000000000,
                                    10000000000000000,
                                    100000000000000000,
                                    1000000000000000000,
                                    10000000000000000000u};

// The count of a magnitude's digits without dividing: its bit length gives
// the count or one less (1233 / 4096 is just above log10 2), and one
// comparison settles which. An odd magnitude has the count of its even
// neighbour below, and zero then counts as one digit.
size_t decimal_digits(uint64_t magnitude)
{
    const uint64_t odd = magnitude | 1;
    const unsigned bits = 64 - static_cast<unsigned>(__builtin_clzll(odd));
    const unsigned at_least = (bits * 1233) >> 12;
    return at_least + (odd >= powers_of_ten[at_least] ? 1 : 0);
}

// Fills count digits of magnitude backwards, ending just before end,
// leading zeros included.
void fill_digits_backwards(json_char *end, uint32_t magnitude, size_t count)
{
    for (; count >= 2; count -= 2) {
        const uint32_t rest = magnitude / 100;
        end -= 2;
        std::memcpy(end, &digit_pairs.text[2 * (magnitude - rest * 100)], 2);
        magnitude = rest;
    }
    // An odd digit left over, stored without a branch: with none, the first
    // digit is stored again over itself.
    json_char *const at = end - count;
    const unsigned keep = static_cast<unsigned>(count) - 1; // all ones when no digit is left
    *at = static_cast<json_char>((static_cast<unsigned char>(*at) & keep) | (('0' + magnitude) & ~keep));
}

size_t integer_length(json_int_t value)
{
    return (value < 0 ? 1 : 0) + decimal_digits(magnitude_of(value));
}

json_char *write_integer(json_char *out, json_int_t value)
{
    uint64_t magnitude = magnitude_of(value);
    // A first digit always follows, and overwrites the sign of a value that has none.
    *out = '-';
    out += value < 0 ? 1 : 0;
    const size_t digits = decimal_digits(magnitude);
    json_char *end = out + digits;
    size_t leading_digits = digits;
    for (; magnitude > UINT32_MAX; magnitude /= nine_digits, end -= 9, leading_digits -= 9)
        fill_digits_backwards(end, static_cast<uint32_t>(magnitude % nine_digits), 9);
    fill_digits_backwards(end, static_cast<uint32_t>(magnitude), leading_digits);
    return out + digits;
}

// Turns the "%g" text in place into a JSON number: a decimal comma becomes a
// point, and a text with neither point nor exponent gets ".0". The text has
// room for the two bytes.
size_t finish_double_text(char *text, size_t length)
{
    bool has_point_or_exponent = false;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == ',') {
            text[i] = '.';
            return length;
        }
        if (text[i] == '.' || text[i] == 'e')
            has_point_or_exponent = true;
    }
    if (has_point_or_exponent)
        return length;
    text[length] = '.';
    text[length + 1] = '0';
    return length + 2;
}

json_char *write_double(json_char *out, double value)
{
    char text[double_text_capacity + 2];
    const size_t length = finish_double_text(text, format_double_g(text, value));
    std::memcpy(out, text, length);
    return out + length;
}

/*--- The walk -----------------------------------------------------------*/

inline json_build_node *node_of(json_value *value)
{
    return reinterpret_cast<json_build_node *>(value);
}

inline bool is_container(const json_value *value)
{
    return value->type == json_array || value->type == json_object;
}

inline uint32_t child_count(const json_value *container)
{
    return container->type == json_object ? container->u.object.length : container->u.array.length;
}

// Only containers with children are entered; an empty one is a scalar here.
inline bool is_entered(const json_value *value)
{
    return is_container(value) && child_count(value) != 0;
}

// Puts down the container's text from where its walk_index stands up to its
// next child that must be entered, and returns that child; or puts down the
// rest of the container, closing bracket included, and returns null.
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

// Depth first without recursion: a container's walk_index keeps its place,
// parent leads back. Stops after the value given, root or not.
template <class Sink>
void walk(json_value *const top, Sink &sink)
{
    json_value *value = top;
    while (value != nullptr) {
        if (is_entered(value)) {
            json_value *const child = next_child_to_enter(value, sink);
            if (child != nullptr) {
                value = child;
                continue;
            }
        } else {
            sink.scalar(*value);
        }
        value = value == top ? nullptr : value->parent;
    }
}

/*--- Measuring ----------------------------------------------------------*/

inline uint64_t saturating_add(uint64_t a, uint64_t b)
{
    const uint64_t sum = a + b;
    return sum < a ? UINT64_MAX : sum;
}

inline uint64_t saturating_multiply(uint64_t a, uint64_t b)
{
    uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

// Adds up sizes by the measure's own rules rather than recounting the text:
// every double counts 2 more than its "%g" text, and in the indented layout
// every line break counts indent_width more. A container's brackets, commas,
// member punctuation and line breaks all follow from its length, so they are
// added up when it opens and its children add only their own text. 64-bit
// counters cannot wrap for any tree that fits in memory; only the final
// products can.
class TextMeasure {
public:
    explicit TextMeasure(const Spacing &spacing)
        : bracket_part_(spacing.bracket_space ? 2 : 1),
          comma_part_(spacing.comma_space ? 2 : 1),
          member_part_(spacing.colon_space ? 4 : 3),
          spacing_(spacing)
    {
    }

    // A container of length children has length + 1 line breaks: length at
    // the level inside it, the one before its closing bracket at its own.
    void open(bool is_object, uint32_t length)
    {
        total_ += 2 * bracket_part_ + (length - 1) * uint64_t{comma_part_};
        if (is_object)
            total_ += length * uint64_t{member_part_};
        line_breaks_ += uint64_t{length} + 1;
        level_sum_ += length * (depth_ + 1) + depth_;
        ++depth_;
    }

    void separator() {}

    void close(bool) { --depth_; }

    void member_prefix(const json_object_entry &member)
    {
        total_ += escaped_length(member.name_length, member.name);
    }

    void scalar(const json_value &value)
    {
        switch (value.type) {
        case json_object:
        case json_array:
            total_ += 2;
            break;
        case json_string:
            total_ += 2 + escaped_length(value.u.string.length, value.u.string.ptr);
            break;
        case json_integer:
            total_ += integer_length(value.u.integer);
            break;
        case json_double:
            total_ += double_g_length(value.u.dbl) + 2;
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
            total = saturating_add(total, saturating_multiply(line_breaks_, width + break_bytes));
            total = saturating_add(total, saturating_multiply(level_sum_, width));
        }
        return total > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(total);
    }

private:
    const unsigned bracket_part_;
    const unsigned comma_part_;
    const unsigned member_part_; // the quotes, the colon and its space
    const Spacing spacing_;
    uint64_t total_ = 1; // the NUL
    uint64_t line_breaks_ = 0;
    uint64_t level_sum_ = 0;
    uint64_t depth_ = 0;
};

/*--- Writing ------------------------------------------------------------*/

// Puts the text down; the buffer is as large as the measure says.
class TextWriter {
public:
    TextWriter(json_char *buffer, const Spacing &spacing) : out_(buffer), spacing_(spacing) {}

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
        out_ += write_escaped(out_, member.name_length, member.name);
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
            out_ += write_escaped(out_, value.u.string.length, value.u.string.ptr);
            *out_++ = '"';
            break;
        case json_integer:
            out_ = write_integer(out_, value.u.integer);
            break;
        case json_double:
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

    void finish() { *out_ = '\0'; }

private:
    void put(const char *text, size_t length)
    {
        std::memcpy(out_, text, length);
        out_ += length;
    }

    void line_break()
    {
        if (spacing_.crlf)
            *out_++ = '\r';
        *out_++ = '\n';
        put_indentation();
    }

    // Whole words of the indent character, the last one ending where the
    // run ends; a short run by halves or bytes that overlap likewise.
    void put_indentation()
    {
        const size_t count = indent_;
        json_char *const out = out_;
        out_ += count;
        if (count >= word_bytes) {
            for (size_t done = word_bytes; done < count; done += word_bytes)
                std::memcpy(out + done - word_bytes, &indent_word_, word_bytes);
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
    const Spacing spacing_;
    const Word indent_word_ = byte_ones * static_cast<unsigned char>(spacing_.indent_char);
    size_t indent_ = 0; // indent characters of the current line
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

void json_serialize_ex(json_char *buffer, json_value *value, json_text_format format)
{
    TextWriter writer(buffer, spacing_for(format));
    walk(value, writer);
    writer.finish();
}

void json_serialize(json_char *buffer, json_value *value)
{
    json_serialize_ex(buffer, value, default_format);
}
