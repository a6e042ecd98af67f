/*
 * Checks the doubles of a tree before it is written and describes what six significant digits
 * would lose. Each double is printed twice, with six digits and with fifteen, and counts as lossy
 * when the two texts read back as different numbers. An infinity or NaN is thrown as a Failure,
 * while lossy numbers are only counted and summed up in one warning; an empty result means there
 * was nothing to warn about.
 */
#include "numbers.h"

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

// Compares values, not spelling: 1000000 is "1e+06" in one form and "1000000" in the other, yet
// nothing is lost.
bool same_number(const std::string &a, const std::string &b)
{
    return std::strtod(a.c_str(), nullptr) == std::strtod(b.c_str(), nullptr);
}

/* Last child first, so that the walk meets values in document order. */
void push_children(const json_value &value, std::vector<const json_value *> &pending)
{
    if (value.type == json_object) {
        for (unsigned int i = value.u.object.length; i > 0; --i)
            pending.push_back(value.u.object.values[i - 1].value);
    } else if (value.type == json_array) {
        for (unsigned int i = value.u.array.length; i > 0; --i)
            pending.push_back(value.u.array.values[i - 1]);
    }
}

} // namespace

std::string check_numbers(const json_value *root, const std::string &name)
{
    size_t lossy_count = 0;
    std::string first;
    // An explicit stack takes the place of recursion, so deep nesting does not use up the call
    // stack.
    std::vector<const json_value *> pending{root};
    while (!pending.empty()) {
        const json_value *value = pending.back();
        pending.pop_back();
        push_children(*value, pending);
        if (value->type != json_double)
            continue;
        if (!std::isfinite(value->u.dbl))
            throw Failure(name + ": a number beyond the range of a double (" +
                          std::to_string(value->u.dbl) + ") has no JSON text");
        // 1234567 becomes "1.23457e+06", which reads back as 1234570, so it is counted; 0.5 is the
        // same in both forms and is passed over.
        std::string written = written_text(value->u.dbl);
        std::string precise = precise_text(value->u.dbl);
        if (same_number(written, precise))
            continue;
        // Keeps the example from the first lossy number in document order; later ones only raise
        // the count.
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
