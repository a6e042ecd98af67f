/*
 * Finds out before writing whether a tree would come through the chosen format unharmed.
 * check_writable turns the format's missing bits into the two risks a Checker looks for, control
 * bytes copied raw and doubles cut to six digits, and walks the tree with it. A control byte
 * throws at once, while lossy doubles are counted to the end and then refused or reported in one
 * warning.
 */
#include "writable.h"

#include "document.h"
#include "walk.h"

#include <cstdio>
#include <cstdlib>

namespace jsonfmt {

namespace {

std::string text_with_digits(double value, int digits)
{
    // Enough for 17 digits: a sign, the digits, a point and an exponent such as e-308 take 24
    // characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

bool reads_back(const std::string &text, double value)
{
    return std::strtod(text.c_str(), nullptr) == value;
}

/* The fewest digits that give value back, as the document most likely
 * wrote it. */
std::string shortest_text(double value)
{
    int digits = 1;
    // Stops at 17 because that many significant digits bring any finite double back; 0.1 already
    // reads back with one.
    while (digits < 17 && !reads_back(text_with_digits(value, digits), value))
        ++digits;
    return text_with_digits(value, digits);
}

bool bit_missing(json_text_format format, int bit)
{
    return (format.format_bits & bit) == 0;
}

bool escaped_by_writer(unsigned char byte)
{
    return byte == '\b' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

/* One walk's findings. */
struct Checker {
    const std::string &name;
    bool bytes_raw;  /* the format copies control bytes raw */
    bool six_digits; /* the format writes doubles with "%g" */
    size_t lossy_count = 0;
    std::string first_lossy;

    void check_bytes(const json_char *bytes, size_t length) const;
    void check_double(double value);
    void check_value(const json_value &value);
};

void Checker::check_bytes(const json_char *bytes, size_t length) const
{
    if (!bytes_raw)
        return;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        // A tab or a line break passes, while a byte such as 0x01 is refused.
        if (byte >= 0x20 || escaped_by_writer(byte))
            continue;
        char code[8];
        std::snprintf(code, sizeof code, "%02x", byte);
        throw Failure(name + ": a text holds the control character \\u00" + code +
                      ", which would be written unescaped");
    }
}

void Checker::check_double(double value)
{
    if (!six_digits)
        return;
    // 0.5 reads back and passes; 3.14159265 becomes 3.14159, which is another double, and counts
    // as lossy.
    std::string written = text_with_digits(value, 6);
    if (reads_back(written, value))
        return;
    if (lossy_count++ == 0)
        first_lossy = shortest_text(value) + " is written as " + written;
}

void Checker::check_value(const json_value &value)
{
    if (value.type == json_object) {
        // Names are checked with their object, as the walk visits values and not names.
        for (unsigned int i = 0; i < value.u.object.length; ++i)
            check_bytes(value.u.object.values[i].name, value.u.object.values[i].name_length);
    } else if (value.type == json_string) {
        check_bytes(value.u.string.ptr, value.u.string.length);
    } else if (value.type == json_double) {
        check_double(value.u.dbl);
    }
}

} // namespace

std::string check_writable(const json_value *root, const std::string &name, json_text_format format,
                           LostDigits lost_digits)
{
    Checker checker{name, bit_missing(format, json_fmt_valid_json),
                    bit_missing(format, json_fmt_exact_doubles), 0, ""};
    if (!checker.bytes_raw && !checker.six_digits)
        return "";
    // visit_values takes its visitor by value, so the lambda refers to checker for the counts to
    // arrive here.
    visit_values(root, [&](const json_value &value) { checker.check_value(value); });
    if (checker.lossy_count == 0)
        return "";
    std::string count = std::to_string(checker.lossy_count) +
                        (checker.lossy_count == 1 ? " number keeps" : " numbers keep") +
                        " only six significant digits (" + checker.first_lossy + ")";
    if (lost_digits == LostDigits::refuse)
        throw Failure(name + ": " + count + "; --lossy allows that");
    return name + ": warning: " + count;
}

} // namespace jsonfmt
