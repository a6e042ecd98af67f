/* What every string path shares: which bytes are escaped, the text of an
 * escape, and how long a string's escaped text may get. */
#ifndef VANDREL_ESCAPE_TEXT_H
#define VANDREL_ESCAPE_TEXT_H

#include "json-builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Internal linkage: the walk's unit is the only user, and calls inside one
// unit may skip saving registers the callee leaves alone.
namespace {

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

inline constexpr EscapeTable escape_table = make_escape_table();

inline unsigned char escape_letter(unsigned char byte)
{
    return byte < sizeof escape_table.letter ? escape_table.letter[byte] : 0;
}

// The escape of a byte that the mask marked: a short one, else \u00xx,
// which only control bytes under valid JSON get.
inline json_char *write_escape(json_char *out, unsigned char byte)
{
    const unsigned char letter = escape_letter(byte);
    out[0] = '\\';
    if (letter != 0) {
        out[1] = static_cast<json_char>(letter);
        return out + 2;
    }
    std::memcpy(out + 1, "u00", 3);
    out[4] = static_cast<json_char>('0' + (byte >> 4));
    out[5] = "0123456789abcdef"[byte & 0xf];
    return out + 6;
}

// The text of a byte the cheap test marked: its escape, or the byte itself
// for a control byte without a short escape outside valid JSON. Marked
// bytes are below 0x20, the quote and the backslash, all in the table.
inline json_char *write_marked(json_char *out, unsigned char byte, bool valid_json)
{
    const unsigned char letter = escape_table.letter[byte];
    if (letter != 0) {
        out[0] = '\\';
        out[1] = static_cast<json_char>(letter);
        return out + 2;
    }
    if (!valid_json) {
        *out = static_cast<json_char>(byte);
        return out + 1;
    }
    return write_escape(out, byte);
}

inline bool is_escaped(unsigned char byte, bool valid_json)
{
    return escape_letter(byte) != 0 || (valid_json && byte < 0x20);
}

// The most bytes of text one byte takes, as \u00xx.
const size_t widest_escape = 6;

// Up to this length no count of a string's escapes passes SIZE_MAX; only
// where size_t has 32 bits is a string longer.
const size_t longest_counted = SIZE_MAX / widest_escape;
// The most a string's escaped length is given as: the quotes around it
// still fit in size_t, and a longer text passes SIZE_MAX with them and its
// NUL anyway. Up to longest_counted bytes the text is 3 bytes shorter at
// least.
const size_t longest_escaped = SIZE_MAX - 2;

// The bytes escapes add to a string of length bytes, longer than
// longest_counted, from the given byte on, held to what leaves its escaped
// length at longest_escaped. Byte by byte: such a
// string is too rare to be worth more.
[[gnu::noinline, gnu::cold]] size_t escape_bytes_of_long(const unsigned char *from,
                                                         const unsigned char *end, size_t length,
                                                         bool valid_json)
{
    const size_t most = longest_escaped - length;
    size_t escapes = 0;
    for (; from != end && escapes < most; ++from) {
        if (is_escaped(*from, valid_json))
            escapes += escape_letter(*from) != 0 ? 1 : widest_escape - 1;
    }
    return std::min(escapes, most);
}

} // namespace

#endif
