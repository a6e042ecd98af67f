/*
 * Checks JSON trees and the text written from them, and returns the first fault as a sentence, or
 * an empty string. text_fault drives the writing side: it measures, inspects the tree, writes into
 * a block of exactly the measured size, writes again, runs the one-pass writers against the same
 * text, and last checks the measure's arithmetic. read_back_fault takes that text and compares it
 * with the tree it came from. Small helpers gather what the checks need to know about a tree, such
 * as raw NULs and doubles with a fraction mark. Trees are walked with explicit stacks, so their
 * depth costs no call stack.
 */
#include "text-oracle.h"
#include "tree-walk.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Under AddressSanitizer the heap can say how large a block is.
#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_HEAP_KNOWS_SIZES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The test for __has_feature stands in an #if of its own because a compiler without that macro
// could not parse the call, even behind a defined() on the same line.
#define TEST_SUPPORT_HEAP_KNOWS_SIZES 1
#endif
#endif

#ifdef TEST_SUPPORT_HEAP_KNOWS_SIZES
extern "C" {
int __sanitizer_get_ownership(const volatile void *block);
size_t __sanitizer_get_allocated_size(const volatile void *block);
}
#endif

namespace test_support {

namespace {

// Expects a container. Objects are read through u.array as well, which relies on the array and
// object members of the union both starting with length and values.
std::string vector_room_fault(const json_value *container)
{
    const size_t slots =
        static_cast<size_t>(container->u.array.length) + const_node_of(container)->spare_slots;
    const void *vector = container->u.array.values;
    // No vector is fine as long as no slot is claimed, as in an empty array that never grew.
    if (vector == nullptr)
        return slots == 0 ? "" : "a container without a vector claims slots";
#ifdef TEST_SUPPORT_HEAP_KNOWS_SIZES
    // Arrays hold bare pointers, objects whole entries with name and value, so the same slot count
    // needs a different number of bytes.
    const size_t slot =
        container->type == json_array ? sizeof(json_value *) : sizeof(json_object_entry);
    // Ownership is asked first because the size query is only valid for a block that the
    // sanitizer's heap handed out.
    if (!__sanitizer_get_ownership(vector))
        return "a container's vector is not a heap block";
    if (__sanitizer_get_allocated_size(vector) < slots * slot)
        return "a container's vector is smaller than length + spare_slots";
#endif
    return "";
}

// Looks at one value and its direct children only; builder_tree_fault brings every value of the
// tree here in turn.
std::string value_fault(const json_value *value)
{
    const json_build_node *node = const_node_of(value);
    if (node->from_builder != 0 && node->from_builder != 1)
        return "from_builder is neither 0 nor 1";
    if (node->walk_index != 0)
        return "walk_index is not 0 outside a walk";
    // Spare slots are allowed only in a container with from_builder set. The scalar test comes
    // before child_count and child_at, which need a container.
    if ((!is_container(value) || !node->from_builder) && node->spare_slots != 0)
        return "a scalar or unmarked value has spare slots";
    if (!is_container(value))
        return "";
    for (size_t i = 0; i < child_count(value); ++i)
        if (child_at(value, i)->parent != value)
            return "a child's parent is not its container";
    return vector_room_fault(value);
}

std::string g_text(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The comma covers locales whose decimal point is a comma. 1.5 and 1e300 ("1e+300") have a mark; 2
// ("2"), infinities and NaN have none.
bool has_fraction_mark(double value)
{
    return g_text(value).find_first_of(".,e") != std::string::npos;
}

struct TextFacts {
    size_t nul_bytes = 0;
    size_t marked_doubles = 0;
};

// Counts over the stated length instead of stopping at a NUL, as strings and names may hold NULs
// of their own.
size_t nul_count(const char *bytes, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        count += bytes[i] == 0;
    return count;
}

bool has_bit(json_text_format format, int bit)
{
    return (format.format_bits & bit) != 0;
}

// Depends on the tree alone: NULs are counted in string values and in member names, because both
// end up in the text.
TextFacts text_facts(const json_value *root)
{
    TextFacts facts;
    for_each_value(root, [&facts](const json_value *value) {
        if (value->type == json_string)
            facts.nul_bytes += nul_count(value->u.string.ptr, value->u.string.length);
        if (value->type == json_double && has_fraction_mark(value->u.dbl))
            facts.marked_doubles++;
        if (value->type == json_object)
            for (size_t i = 0; i < value->u.object.length; ++i)
                facts.nul_bytes += nul_count(value->u.object.values[i].name,
                                             value->u.object.values[i].name_length);
    });
    return facts;
}

// NULs in valid JSON are escapes, never bytes of the text.
TextFacts text_facts(const json_value *root, json_text_format format)
{
    TextFacts facts = text_facts(root);
    // The count must drop to 0 here, or text_length would skip the real terminator while looking
    // for NULs that were written as escapes.
    if (has_bit(format, json_fmt_valid_json))
        facts.nul_bytes = 0;
    return facts;
}

// The text ends at the NUL after the ones that strings and names carry;
// size when there is none inside the block.
size_t text_length(const char *block, size_t size, size_t inner_nuls)
{
    // For the string a, NUL, b in quotes, inner_nuls is 1: the NUL at index 2 is passed over and
    // the one at index 5 ends the text, giving length 5.
    for (size_t i = 0; i < size; ++i) {
        if (block[i] != 0)
            continue;
        if (inner_nuls == 0)
            return i;
        inner_nuls--;
    }
    return size;
}

// Measures anew on each call, which lets text_fault compare two measures. The text is copied by
// length, so inner NULs survive. When malloc fails, the measure comes back with an empty text.
Written write_once(json_value *value, json_text_format format, size_t inner_nuls)
{
    const size_t measure = json_measure_ex(value, format);
    char *block = static_cast<char *>(std::malloc(measure));
    if (block == nullptr)
        return {measure, ""};
    json_serialize_ex(block, value, format);
    Written written{measure, std::string(block, text_length(block, measure, inner_nuls))};
    std::free(block);
    return written;
}

std::string measure_rule_fault(const Written &written, const TextFacts &facts,
                               json_text_format format)
{
    size_t line_breaks = 0;
    // Only the line feed is counted, so a CRLF break counts once.
    for (char c : written.text)
        line_breaks += c == '\n';
    const bool indented = format.layout == json_layout_indented;
    if (!indented && line_breaks != 0)
        return "a line break outside the indented layout";
    // A text of 40 bytes with 2 marked doubles and 5 breaks at indent width 3 must measure 41 + 4
    // + 15 = 60. With exact doubles the measure is tight, 41.
    size_t promised = written.text.size() + 1;
    if (!has_bit(format, json_fmt_exact_doubles)) {
        promised += 2 * facts.marked_doubles;
        // A negative width must not reach the cast, where it would become a huge size; a width of
        // 0 adds nothing.
        if (indented && format.indent_width > 0)
            promised += static_cast<size_t>(format.indent_width) * line_breaks;
    }
    if (written.measure != promised)
        return "the measure " + std::to_string(written.measure) +
               " does not fit the text, which asks " + std::to_string(promised);
    return "";
}

bool same_bytes(const char *left, size_t left_length, const char *right, size_t right_length)
{
    // The lengths are compared first, so memcmp never reads past the shorter side.
    return left_length == right_length && std::memcmp(left, right, left_length) == 0;
}

// json-parser scales subnormal numbers down to 0, so their text is not
// read back exactly; their type still is.
bool same_doubles(double left, double right)
{
    // Only left is tested for being subnormal, so left has to be the tree that was written and
    // right the one read back.
    return std::fpclassify(left) == FP_SUBNORMAL || g_text(left) == g_text(right);
}

// The caller must have found both lengths equal, since right is indexed by left's length. Names
// are compared by position, so order counts and duplicate names need no special care.
bool same_names(const json_value *left, const json_value *right)
{
    for (size_t i = 0; i < left->u.object.length; ++i) {
        const json_object_entry &l = left->u.object.values[i];
        const json_object_entry &r = right->u.object.values[i];
        if (!same_bytes(l.name, l.name_length, r.name, r.name_length))
            return false;
    }
    return true;
}

// json-parser reads the magnitude before the sign, so the most negative
// integer overflows and comes back as a double of the same value.
bool is_most_negative_read_back(const json_value *left, const json_value *right)
{
    // INT64_MIN is -2^63, a power of two, so the cast to double is exact and == is a sound
    // comparison.
    return left->type == json_integer && left->u.integer == INT64_MIN &&
           right->type == json_double && right->u.dbl == static_cast<double>(INT64_MIN);
}

// Compares the two values themselves; children are compared by the caller.
// Doubles only by type when they were checked otherwise.
const char *value_difference(const json_value *left, const json_value *right, bool compare_doubles)
{
    // Has to precede the type comparison, which would report this pair as a difference.
    if (is_most_negative_read_back(left, right))
        return nullptr;
    if (left->type != right->type)
        return "a type differs";
    switch (left->type) {
    case json_array:
        return left->u.array.length == right->u.array.length ? nullptr : "an array length differs";
    case json_object:
        if (left->u.object.length != right->u.object.length)
            return "an object length differs";
        return same_names(left, right) ? nullptr : "a member name differs";
    case json_integer:
        return left->u.integer == right->u.integer ? nullptr : "an integer differs";
    case json_double:
        return !compare_doubles || same_doubles(left->u.dbl, right->u.dbl) ? nullptr
                                                                           : "a double differs";
    case json_string:
        return same_bytes(left->u.string.ptr, left->u.string.length, right->u.string.ptr,
                          right->u.string.length)
                   ? nullptr
                   : "a string differs";
    // Any nonzero value means true, so both sides are reduced to a truth value first.
    case json_boolean:
        return (left->u.boolean != 0) == (right->u.boolean != 0) ? nullptr : "a boolean differs";
    default:
        return nullptr;
    }
}

// The numbers of the text in document order: the words between its
// punctuation and spaces, strings skipped, that start like a number
// ("inf.0", "-nan.0" and "null" do not).
std::vector<std::string> number_words(const std::string &text)
{
    const char *const breaks = ",:[]{}\" \t\r\n";
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. If the text ends early, i passes its size and the outer loop stops.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
        } else if (std::strchr(breaks, text[i]) != nullptr) {
            ++i;
        } else {
            // The word is never empty, because text[i] is no break character here; min turns "not
            // found" into the end of the text.
            const size_t end = std::min(text.find_first_of(breaks, i), text.size());
            const std::string word = text.substr(i, end - i);
            const auto digit = [&word](size_t at) {
                return std::isdigit(static_cast<unsigned char>(word[at])) != 0;
            };
            // The last character is tested first: a lone "-" fails there, so digit(1) is reached
            // only when the word has two characters or more. "-1e-300" passes.
            if (digit(word.size() - 1) && (digit(0) || (word[0] == '-' && digit(1))))
                words.push_back(word);
            i = end;
        }
    }
    return words;
}

// The integers and finite doubles under root in document order.
std::vector<const json_value *> numbers_in_order(const json_value *root)
{
    std::vector<const json_value *> numbers;
    for_each_value(root, [&numbers](const json_value *value) {
        // Infinities and NaN are left out because number_words drops their words too; otherwise
        // the two lists would not pair up by index.
        if (value->type == json_integer ||
            (value->type == json_double && std::isfinite(value->u.dbl)))
            numbers.push_back(value);
    });
    return numbers;
}

// Each finite double's number reads back (strtod, round to nearest) bit
// for bit, as a double: json_parse would not do, it reads some an ulp off.
std::string exact_doubles_fault(const json_value *tree, const std::string &text)
{
    const std::vector<const json_value *> numbers = numbers_in_order(tree);
    const std::vector<std::string> words = number_words(text);
    // Equal counts are what makes words[i] the text of numbers[i] below, and keep the index in
    // range.
    if (numbers.size() != words.size())
        return "the text holds " + std::to_string(words.size()) + " numbers, the tree " +
               std::to_string(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        // Integers hold their place in the pairing but are not judged here; value_difference
        // compares them after parsing.
        if (numbers[i]->type != json_double)
            continue;
        const double read = std::strtod(words[i].c_str(), nullptr);
        // Comparing bytes also tells -0.0 from 0.0, which == would treat as equal.
        if (std::memcmp(&read, &numbers[i]->u.dbl, sizeof read) != 0)
            return "the exact double " + g_text(numbers[i]->u.dbl) + " is written " + words[i];
        // 2.0 written as "2" passes the bitwise check, yet a JSON parser would make it an integer,
        // so a mark is required.
        if (words[i].find_first_of(".e") == std::string::npos)
            return "the exact double " + words[i] + " reads back as an integer";
    }
    return "";
}

// RFC 8259 text holds no byte below 0x20 but the whitespace around values.
std::string valid_json_fault(const std::string &text)
{
    for (const char byte : text) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative and
        // pass for a control byte.
        if (static_cast<unsigned char>(byte) < 0x20 && byte != '\n' && byte != '\r' && byte != '\t')
            return "valid JSON holds the raw control byte " + std::to_string(byte);
    }
    return "";
}

// Stops at the first difference met. The pair pushed last is compared first, so among differing
// siblings the later one is reported.
std::string tree_difference(const json_value *left, const json_value *right, bool compare_doubles)
{
    std::vector<std::pair<const json_value *, const json_value *>> pending{{left, right}};
    while (!pending.empty()) {
        auto [l, r] = pending.back();
        pending.pop_back();
        if (const char *difference = value_difference(l, r, compare_doubles))
            return difference;
        // value_difference has already found equal types and lengths for containers, so index i is
        // valid on both sides.
        for (size_t i = 0; i < children_of(l); ++i)
            pending.emplace_back(child_at(l, i), child_at(r, i));
    }
    return "";
}

// What a write callback was handed: the bytes in order, and whether every
// piece but the last was a whole chunk and none was empty or too long.
struct Received {
    size_t chunk_bytes;
    std::string text;
    size_t short_pieces = 0;
    bool misfit = false;
};

int receive(void *context, const json_char *bytes, size_t length)
{
    Received &received = *static_cast<Received *>(context);
    // A short piece is legal only as the last, so any piece after one is a misfit. 16 bytes in
    // chunks of 7 arrive as 7, 7, 2; 14 bytes as 7, 7 with no short piece.
    if (length == 0 || length > received.chunk_bytes || received.short_pieces != 0)
        received.misfit = true;
    if (length < received.chunk_bytes)
        received.short_pieces++;
    received.text.append(bytes, length);
    // Reports success even after a misfit, so the fault shows up in chunks_fault and not as a
    // failed write.
    return 0;
}

std::string chunks_fault(const Received &received, int result, const std::string &text)
{
    const std::string chunk = " in chunks of " + std::to_string(received.chunk_bytes);
    if (result != 0)
        return "writing" + chunk + " fails";
    if (received.misfit)
        return "a piece" + chunk + " is empty, too long, or short before the last";
    if (received.text != text)
        return "the text written" + chunk + " differs from json_serialize_ex's";
    return "";
}

std::string alloc_fault(json_value *value, json_text_format format, const std::string &text)
{
    size_t length = 0;
    json_char *block = json_serialize_alloc(value, format, &length);
    if (block == nullptr)
        return "json_serialize_alloc fails";
    // The length is settled before memcmp and before block[length] is read, so neither goes beyond
    // the bytes the writer reported.
    const bool same = length == text.size() && std::memcmp(block, text.data(), length) == 0 &&
                      block[length] == '\0';
    std::free(block);
    return same ? "" : "json_serialize_alloc's text differs from json_serialize_ex's";
}

} // namespace

// Each step runs only while fault is empty, so the first failure is the one returned. The tree is
// inspected after the allocating writer and again after the streaming ones, to tell which of them
// disturbed it.
std::string one_pass_fault(json_value *value, json_text_format format, const std::string &text,
                           ChunkedWriter chunked)
{
    std::string fault = alloc_fault(value, format, text);
    if (fault.empty())
        fault = builder_tree_fault(value);
    Received received{json_write_chunk, ""};
    if (fault.empty())
        fault = chunks_fault(received, json_serialize_to(value, format, receive, &received), text);
    for (const size_t chunk_bytes : {size_t{1}, size_t{7}, size_t{json_write_chunk}}) {
        if (!fault.empty() || chunked == nullptr)
            break;
        Received in_chunks{chunk_bytes, ""};
        fault =
            chunks_fault(in_chunks, chunked(value, format, receive, &in_chunks, chunk_bytes), text);
    }
    if (fault.empty())
        fault = builder_tree_fault(value);
    return fault;
}

Written write_in_measured_block(json_value *value, json_text_format format)
{
    return write_once(value, format, text_facts(value, format).nul_bytes);
}

std::string builder_tree_fault(const json_value *root)
{
    std::string fault;
    // The walk cannot be cut short, so later values are still visited but no longer checked, and
    // the first fault is kept.
    for_each_value(root, [&fault](const json_value *value) {
        if (fault.empty())
            fault = value_fault(value);
    });
    return fault;
}

std::string text_fault(json_value *value, json_text_format format, Written &written,
                       ChunkedWriter chunked)
{
    const TextFacts facts = text_facts(value, format);
    const size_t measure = json_measure_ex(value, format);
    // Inspected before anything is written, so damage found here comes from measuring alone. On
    // this early return written is left as the caller passed it.
    std::string fault = builder_tree_fault(value);
    if (!fault.empty())
        return "after measuring: " + fault;
    written = write_once(value, format, facts.nul_bytes);
    if (written.measure != measure)
        return "measuring twice gives two sizes";
    fault = builder_tree_fault(value);
    if (!fault.empty())
        return "after writing: " + fault;
    if (write_once(value, format, facts.nul_bytes).text != written.text)
        return "writing twice gives two texts";
    fault = one_pass_fault(value, format, written.text, chunked);
    if (!fault.empty())
        return fault;
    return measure_rule_fault(written, facts, format);
}

bool text_parses_back(const json_value *root)
{
    bool finite = true;
    for_each_value(root, [&finite](const json_value *value) {
        if (value->type == json_double && !std::isfinite(value->u.dbl))
            finite = false;
    });
    // Asks for the facts without a format, so a tree with NULs counts as unreadable even when
    // valid JSON would escape them.
    return finite && text_facts(root).nul_bytes == 0;
}

std::string tree_difference(const json_value *left, const json_value *right)
{
    return tree_difference(left, right, true);
}

std::string read_back_fault(const json_value *tree, const std::string &text,
                            json_text_format format)
{
    // json_parse reads a double an ulp off now and then, which can move its
    // "%g" text across a rounding edge: exact doubles are held by strtod.
    const bool exact = has_bit(format, json_fmt_exact_doubles);
    std::string fault = exact ? exact_doubles_fault(tree, text) : "";
    if (fault.empty() && has_bit(format, json_fmt_valid_json))
        fault = valid_json_fault(text);
    // Returns the fault found so far, or an empty string when the tree holds something json_parse
    // cannot give back.
    if (!fault.empty() || !text_parses_back(tree))
        return fault;
    json_value *reread = json_parse(text.data(), text.size());
    if (reread == nullptr)
        return "the written text does not parse";
    // The original goes on the left, as the subnormal and INT64_MIN exceptions require. Exact
    // doubles were already checked by strtod, so only their type is compared. The result is a
    // string of its own and outlives the release of reread.
    std::string difference = tree_difference(tree, reread, !exact);
    json_value_free(reread);
    return difference.empty() ? "" : "the text read back differs from the tree: " + difference;
}

} // namespace test_support
