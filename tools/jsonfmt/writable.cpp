#include "writable.h"

#include "document.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace jsonfmt {

namespace {

/* The parser's doubles can be an ulp off the decimal text they came from;
 * fifteen digits round that away and keep everything the text said. */
std::string precise_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

std::string written_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

bool same_number(const std::string &a, const std::string &b)
{
    return std::strtod(a.c_str(), nullptr) == std::strtod(b.c_str(), nullptr);
}

bool escaped_by_writer(unsigned char byte)
{
    return byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

void check_bytes(const json_char *bytes, size_t length, const std::string &name)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x20 || escaped_by_writer(byte))
            continue;
        char code[8];
        std::snprintf(code, sizeof code, "%02x", byte);
        throw Failure(name + ": a text holds the control character \\u00" + code +
                      ", which would be written unescaped");
    }
}

/* Last child first, so that the walk meets values in document order. */
void push_children(const json_value &value, std::vector<const json_value *> &pending,
                   const std::string &name)
{
    if (value.type == json_object) {
        for (unsigned int i = value.u.object.length; i > 0; --i) {
            const json_object_entry &member = value.u.object.values[i - 1];
            check_bytes(member.name, member.name_length, name);
            pending.push_back(member.value);
        }
    } else if (value.type == json_array) {
        for (unsigned int i = value.u.array.length; i > 0; --i)
            pending.push_back(value.u.array.values[i - 1]);
    }
}

} // namespace

std::string check_writable(const json_value *root, const std::string &name)
{
    size_t lossy_count = 0;
    std::string first;
    std::vector<const json_value *> pending{root};
    while (!pending.empty()) {
        const json_value *value = pending.back();
        pending.pop_back();
        push_children(*value, pending, name);
        if (value->type == json_string)
            check_bytes(value->u.string.ptr, value->u.string.length, name);
        if (value->type != json_double)
            continue;
        if (!std::isfinite(value->u.dbl))
            throw Failure(name + ": a number beyond the range of a double (" +
                          std::to_string(value->u.dbl) + ") has no JSON text");
        std::string written = written_text(value->u.dbl);
        std::string precise = precise_text(value->u.dbl);
        if (same_number(written, precise))
            continue;
        if (lossy_count++ == 0)
            first = precise + " is written as " + written;
    }
    if (lossy_count == 0)
        return "";
    return name + ": warning: " + std::to_string(lossy_count) +
           (lossy_count == 1 ? " number keeps" : " numbers keep") +
           " only six significant digits (" + first + ")";
}

} // namespace jsonfmt
