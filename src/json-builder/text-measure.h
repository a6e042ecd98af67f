/* The measure's sink for the walk: the size of the text by its own rules,
 * added up piece by piece. */
#ifndef VANDREL_TEXT_MEASURE_H
#define VANDREL_TEXT_MEASURE_H

#include "double-finish.h"
#include "integer-text.h"
#include "json-builder.h"
#include "string-escape.h"
#include "text-format.h"
#include "text-sizes.h"

#include <cstddef>
#include <cstdint>

// Internal linkage: the walk's unit is the only user.
namespace {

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
          exact_(is_exact(spacing.double_mode)),
          valid_json_(spacing.valid_json),
          double_mode_(spacing.double_mode),
          indented_(spacing.indented),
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
        // Only the indented layout's result reads them.
        if (indented_) {
            line_breaks_ += size_t{length} + 1;
            add_levels(length);
        }
        ++depth_;
    }

    void separator() {}

    void close(bool) { --depth_; }

    // The levels of a container's line breaks: length inside it, one at its
    // own. Where size_t has 32 bits there are fewer than 2^28 values, each
    // of 16 bytes at least, so fewer than 2^29 line breaks, each below level
    // 2^28: their sum fits 64 bits. 64-bit machines may hold more.
    void add_levels(uint32_t length)
    {
        if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
            level_sum_ += length * (uint64_t{depth_} + 1) + depth_;
        } else {
            const uint64_t inside = saturating_multiply<uint64_t>(length, uint64_t{depth_} + 1);
            level_sum_ = saturating_add(level_sum_, saturating_add<uint64_t>(inside, depth_));
        }
    }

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
            // No wrap: an escaped length leaves room for the quotes.
            total_ += 2 + escaped_length(value.u.string.length, value.u.string.ptr, valid_json_);
            break;
        case json_integer:
            total_ += integer_length(value.u.integer);
            break;
        case json_double:
            total_ += measured_double_length(value.u.dbl, double_mode_);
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
    const DoubleMode double_mode_;
    const bool indented_;
    const Spacing spacing_;
    uint64_t total_ = 1; // the NUL
    size_t line_breaks_ = 0;
    uint64_t level_sum_ = 0;
    size_t depth_ = 0;
};

} // namespace

#endif
