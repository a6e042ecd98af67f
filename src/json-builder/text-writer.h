/* The writer's sink for the walk: the text itself, put down through an
 * outlet, testing its limit once per child. */
#ifndef VANDREL_TEXT_WRITER_H
#define VANDREL_TEXT_WRITER_H

#include "double-finish.h"
#include "integer-text.h"
#include "json-builder.h"
#include "string-escape.h"
#include "text-format.h"
#include "text-outlets.h"
#include "text-words.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage: the walk's unit is the only user.
namespace {

// escaping serves the parts and the rest.
[[gnu::noinline]] void put_long_escaped(AnyOutlet &outlet, Cursor &at, size_t length,
                                        const json_char *bytes, bool valid_json)
{
    const size_t widest = valid_json ? widest_escape : 2; // bytes of text for one byte
    while (!at.failed) {
        // No wrap: the cursor stands at most a name and a quote past the
        // limit, far short of the end.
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

// Whole words of the indent character, the last one ending where the run
// ends, so that a run of up to two words takes two stores; a short run by
// halves or bytes that overlap likewise. Returns the end of the run.
inline json_char *put_indentation(json_char *out, size_t count, Word indent_word, char indent_char)
{
    if (count >= word_bytes) {
        std::memcpy(out, &indent_word, word_bytes);
        for (size_t done = word_bytes; done + word_bytes < count; done += word_bytes)
            std::memcpy(out + done, &indent_word, word_bytes);
        std::memcpy(out + count - word_bytes, &indent_word, word_bytes);
    } else if (has_half_words && count >= half_bytes) {
        std::memcpy(out, &indent_word, half_bytes);
        std::memcpy(out + count - half_bytes, &indent_word, half_bytes);
    } else if (count != 0) {
        out[0] = indent_char;
        out[count / 2] = indent_char;
        out[count - 1] = indent_char;
    }
    return out + count;
}

// The indentation of the levels whose run would pass SIZE_MAX: width
// characters for each, in parts of longest_part that fit the room past the
// limit, the limit tested after each; nothing more once the outlet has
// failed. Plain memset: such runs are gigabytes long and rare.
[[gnu::noinline]] void put_long_run(AnyOutlet &outlet, Cursor &at, size_t levels, size_t width,
                                    char indent_char)
{
    for (; levels != 0; --levels) {
        for (size_t run = width; run != 0 && !at.failed;) {
            const size_t part = std::min(run, longest_part);
            std::memset(at.out, indent_char, part);
            at.out += part;
            run -= part;
            if (address(at.out) > at.limit)
                refill_cursor(outlet, at);
        }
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
          doubles_in_room_(!outlet.sized() && spacing.double_mode == DoubleMode::six_digits),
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
            deepen();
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
            line_break(true);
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
                out_ = write_six_digits_in_room(out_, value.u.dbl);
            else if (spacing_.double_mode == DoubleMode::six_digits)
                out_ = write_six_digits(out_, value.u.dbl);
            else
                out_ = write_double_in_mode(out_, value.u.dbl, spacing_.double_mode);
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

    // A level deeper. A run that would pass SIZE_MAX (only where size_t
    // has 32 bits) stays as it is, and the level is counted apart: the run
    // is then far longer than longest_part, so the long way below adds it.
    void deepen()
    {
        size_t deeper;
        if (__builtin_add_overflow(indent_, spacing_.indent_width, &deeper))
            ++levels_apart_;
        else
            indent_ = deeper;
    }

    void put_break()
    {
        if (spacing_.crlf)
            *out_++ = '\r';
        *out_++ = '\n';
    }

    // After a close, the level given up is one counted apart if there are
    // any: the run kept for those is so long that less a level it still
    // takes the long way here.
    [[gnu::always_inline]] void line_break(bool after_close = false)
    {
        put_break();
        size_t count = indent_;
        if (count > longest_part) {
            if (levels_apart_ != 0) {
                if (after_close) {
                    count = indent_ += spacing_.indent_width;
                    --levels_apart_;
                }
                put_levels_apart();
            }
            for (; count > longest_part; count -= longest_part) {
                out_ = put_indentation(out_, longest_part, indent_word_, spacing_.indent_char);
                make_room();
            }
        }
        out_ = put_indentation(out_, count, indent_word_, spacing_.indent_char);
    }

    void put_levels_apart()
    {
        Cursor at = cursor();
        put_long_run(outlet_, at, levels_apart_, spacing_.indent_width, spacing_.indent_char);
        move_to(at);
    }

    json_char *out_;
    uintptr_t limit_;
    AnyOutlet &outlet_;
    const Spacing spacing_;
    const Word indent_word_ = byte_ones * static_cast<unsigned char>(spacing_.indent_char);
    size_t indent_ = 0;       // indent characters of the current line, but for
    size_t levels_apart_ = 0; // levels whose run would pass SIZE_MAX
    bool failed_;
    const bool doubles_in_room_; // with the formatter's scratch past the text
    // The longest string put down whole: any in the measured buffer.
    const size_t escaped_part_;
};

} // namespace

#endif
