#include "scan.h"

#include "document.h"
#include "walk.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace jsonfmt {

namespace {

bool is_digit(int c)
{
    return c >= '0' && c <= '9';
}

// JSON's four white space characters; isspace would also let through vertical tab and form feed.
bool is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hex_value(int c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* How a message names the byte at fault. */
std::string described(int c)
{
    if (c < 0)
        return "the end of the input";
    char text[16];
    if (c >= 0x20 && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "byte 0x%02x", c);
    return text;
}

/* json-parser decodes a surrogate pair right only for plane 1. */
const unsigned first_high_surrogate = 0xd800;
const unsigned first_low_surrogate = 0xdc00;
const unsigned past_low_surrogates = 0xe000;
// A high half is 0xd800 plus the top ten bits of the code point less 0x10000, so U+20000, where
// plane 2 starts, gives 0xd800 + 0x40.
const unsigned first_high_beyond_plane_1 = 0xd840;

// Unsigned, so that adding 1 for the magnitude of INT64_MIN does not overflow.
const uint64_t largest_integer = INT64_MAX;

// Both strings are held by reference and must outlive it. Blanking a number keeps the length of
// bytes_, so pos_ and line_start_ stay right.
class Scanner {
public:
    Scanner(const std::string &name, std::string &bytes) : name_(name), bytes_(bytes) {}

    std::vector<ExactNumber> run();

private:
    const std::string &name_;
    std::string &bytes_;
    size_t pos_ = 0;
    size_t line_ = 1;
    size_t line_start_ = 0;
    std::vector<char> open_; /* the closing bracket of each open container */
    std::vector<ExactNumber> numbers_;

    /* The byte at pos_, or -1 at the end. */
    int peek() const
    {
        // The cast keeps byte 0xff at 255, apart from the -1 that marks the end.
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_]) : -1;
    }

    [[noreturn]] void fail_at(size_t pos, const std::string &reason) const;
    [[noreturn]] void fail(const std::string &reason) const { fail_at(pos_, reason); }

    void skip_space();
    void expect(char wanted, const char *what);
    bool open_container();
    void value();
    void member_name();
    void literal(const char *word);
    void text();
    void escape();
    unsigned hex_quad();
    void number();
    void read_integer(size_t start, bool negative);
    void read_real(size_t start);
    void blank_number(size_t start, const char *stand_in);
};

void Scanner::fail_at(size_t pos, const std::string &reason) const
{
    /* Every position reported lies on the current line: texts, the only
     * tokens reported from their start, hold no raw line break. */
    size_t column = pos - line_start_ + 1;
    throw Failure(name_ + ": " + std::to_string(line_) + ":" + std::to_string(column) + ": " +
                  reason);
}

void Scanner::skip_space()
{
    while (is_space(peek())) {
        if (bytes_[pos_] == '\n') {
            ++line_;
            line_start_ = pos_ + 1;
        }
        ++pos_;
    }
}

void Scanner::expect(char wanted, const char *what)
{
    skip_space();
    if (peek() != wanted)
        fail(std::string("expected ") + what + ", not " + described(peek()));
    ++pos_;
}

/* Consumes '[' or '{', and the closer too when the container is empty;
 * false when no container starts here. */
bool Scanner::open_container()
{
    int c = peek();
    if (c != '[' && c != '{')
        return false;
    ++pos_;
    char closer = c == '[' ? ']' : '}';
    skip_space();
    if (peek() == closer) {
        ++pos_;
        return false;
    }
    // Pushed for a non-empty container alone. For an object the first name and colon are consumed
    // as well, so either way a value is due next.
    open_.push_back(closer);
    if (closer == '}')
        member_name();
    return true;
}

void Scanner::member_name()
{
    skip_space();
    if (peek() != '"')
        fail("expected a member name in double quotes, not " + described(peek()));
    text();
    expect(':', "':' after the member name");
}

/* One value; a container is left open at its first element, which is
 * scanned here too, down to the first scalar or empty container. */
void Scanner::value()
{
    // Goes down through first elements without recursion. For {"a":[1,2]} it opens both
    // containers, reads 1 and returns with '}' and ']' in open_, leaving the rest to run.
    for (;;) {
        skip_space();
        int c = peek();
        if (c == '[' || c == '{') {
            if (open_container())
                continue;
            return;
        }
        if (c == '"')
            text();
        else if (c == '-' || is_digit(c))
            number();
        else if (c == 't')
            literal("true");
        else if (c == 'f')
            literal("false");
        else if (c == 'n')
            literal("null");
        else
            fail("expected a value, not " + described(c));
        return;
    }
}

void Scanner::literal(const char *word)
{
    size_t length = std::strlen(word);
    if (bytes_.compare(pos_, length, word) != 0)
        fail(std::string("expected '") + word + "', not " + described(peek()));
    pos_ += length;
}

/* The end of the run of bytes from pos that a text holds as they are. */
size_t plain_run_end(const std::string &bytes, size_t pos)
{
    while (pos < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[pos]);
        // Without the cast above, UTF-8 bytes would be negative where char is signed and pass for
        // control characters.
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++pos;
    }
    return pos;
}

void Scanner::text()
{
    size_t start = pos_++;
    for (;;) {
        pos_ = plain_run_end(bytes_, pos_);
        int c = peek();
        if (c < 0)
            fail_at(start, "a text that is never closed");
        if (c == '"') {
            ++pos_;
            return;
        }
        if (c < 0x20)
            fail("a raw control character (" + described(c) +
                 ") in a text, where JSON needs an escape");
        if (c == '\\')
            escape();
        else
            ++pos_;
    }
}

void Scanner::escape()
{
    size_t start = pos_++;
    int c = peek();
    if (c < 0)
        fail_at(start, "a text that is never closed");
    if (std::strchr("\"\\/bfnrt", c)) {
        ++pos_;
        return;
    }
    if (c != 'u')
        fail_at(start, "an unknown escape '\\" + std::string(1, static_cast<char>(c)) +
                           "'; JSON knows \\\" \\\\ \\/ \\b \\f \\n \\r \\t and \\uXXXX");
    ++pos_;
    unsigned unit = hex_quad();
    if (unit >= first_low_surrogate && unit < past_low_surrogates)
        fail_at(start, "a \\u escape for the second half of a surrogate pair without the first");
    if (unit < first_high_surrogate || unit >= first_low_surrogate)
        return;
    if (peek() != '\\' || pos_ + 1 >= bytes_.size() || bytes_[pos_ + 1] != 'u')
        fail_at(start, "a \\u escape for the first half of a surrogate pair without the second");
    pos_ += 2;
    unsigned low = hex_quad();
    if (low < first_low_surrogate || low >= past_low_surrogates)
        fail_at(start, "a \\u escape for the first half of a surrogate pair without the second");
    if (unit >= first_high_beyond_plane_1)
        fail_at(start, "a surrogate pair for a character beyond U+1FFFF, which json-parser "
                       "decodes wrongly; write the character as UTF-8");
}

// Takes exactly four digits, so the result is at most 0xffff: 00e9 gives 14 * 16 + 9 = 233.
unsigned Scanner::hex_quad()
{
    unsigned unit = 0;
    for (int i = 0; i < 4; ++i) {
        int digit = hex_value(peek());
        if (digit < 0)
            fail("expected a hexadecimal digit in a \\u escape, not " + described(peek()));
        unit = unit * 16 + static_cast<unsigned>(digit);
        ++pos_;
    }
    return unit;
}

void Scanner::number()
{
    size_t start = pos_;
    bool negative = peek() == '-';
    if (negative)
        ++pos_;
    if (!is_digit(peek()))
        fail("expected a digit, not " + described(peek()));
    // pos_ is past any minus here, so 012 and -012 both fail, while 0, -0 and 0.5 go on.
    if (peek() == '0' && pos_ + 1 < bytes_.size() && is_digit(bytes_[pos_ + 1]))
        fail("a number with a leading zero");
    while (is_digit(peek()))
        ++pos_;
    // A fraction or an exponent makes the number real, whatever its value: 1e2 is kept as a
    // double, 100 as an integer.
    bool real = false;
    if (peek() == '.') {
        real = true;
        ++pos_;
        if (!is_digit(peek()))
            fail("expected a digit after '.', not " + described(peek()));
        while (is_digit(peek()))
            ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
        real = true;
        ++pos_;
        if (peek() == '+' || peek() == '-')
            ++pos_;
        if (!is_digit(peek()))
            fail("expected a digit in the exponent, not " + described(peek()));
        while (is_digit(peek()))
            ++pos_;
    }
    if (real)
        read_real(start);
    else
        read_integer(start, negative);
}

void Scanner::read_integer(size_t start, bool negative)
{
    /* The magnitude may reach 2^63 only for a negative number. */
    uint64_t limit = negative ? largest_integer + 1 : largest_integer;
    uint64_t magnitude = 0;
    for (size_t i = start + negative; i < pos_; ++i) {
        unsigned digit = static_cast<unsigned>(bytes_[i] - '0');
        // Tested before multiplying, so magnitude cannot wrap. At the last digit of
        // 9223372036854775807, magnitude is 922337203685477580 and (limit - 7) / 10 is the same,
        // so it passes. A last digit of 8 makes the quotient one less and fails, unless a minus
        // has raised the limit.
        if (magnitude > (limit - digit) / 10)
            fail_at(start, "an integer beyond the 64 bits of a json-parser integer");
        magnitude = magnitude * 10 + digit;
    }
    // The sign is applied while still unsigned, since 2^63 has no positive json_int_t to negate; 0
    // - 2^63 wraps to 2^63 and converts to INT64_MIN.
    ExactNumber number;
    number.integer =
        negative ? static_cast<json_int_t>(0 - magnitude) : static_cast<json_int_t>(magnitude);
    numbers_.push_back(number);
    blank_number(start, "0");
}

void Scanner::read_real(size_t start)
{
    /* strtod stops where the number does: bytes_ ends in a NUL, and JSON
     * numbers are never followed by what could continue one. The tool sets
     * no locale, so the decimal point is '.'. */
    ExactNumber number;
    number.real = std::strtod(bytes_.c_str() + start, nullptr);
    // On overflow strtod gives an infinity of either sign, as for 1e400 or -1e400.
    if (std::isinf(number.real))
        fail_at(start, "a number beyond the range of a double");
    numbers_.push_back(number);
    blank_number(start, "0.0");
}

/* A number of the same type that json-parser cannot misread; every real
 * number in JSON has at least three characters. */
void Scanner::blank_number(size_t start, const char *stand_in)
{
    // pos_ is the end of the number, so -12.5e3 becomes 0.0 and four spaces, and -17 becomes 0 and
    // two spaces.
    size_t length = std::strlen(stand_in);
    bytes_.replace(start, length, stand_in);
    std::memset(&bytes_[start + length], ' ', pos_ - start - length);
}

std::vector<ExactNumber> Scanner::run()
{
    skip_space();
    if (peek() < 0)
        fail("no value, only white space");
    value();
    // Each turn starts just after a complete value, with the innermost closer last in open_. A
    // closer completes its container, which is then such a value itself; a comma demands another
    // element or member, so a trailing comma fails.
    for (;;) {
        skip_space();
        if (open_.empty())
            break;
        int c = peek();
        if (c == open_.back()) {
            ++pos_;
            open_.pop_back();
        } else if (c == ',') {
            ++pos_;
            if (open_.back() == '}')
                member_name();
            value();
        } else {
            fail(std::string("expected ',' or '") + open_.back() + "', not " + described(c));
        }
    }
    if (peek() >= 0)
        fail("more after the end of the document: " + described(peek()));
    return std::move(numbers_);
}

bool is_number(const json_value &value)
{
    return value.type == json_integer || value.type == json_double;
}

} // namespace

// When this throws, the numbers before the fault are already blanked, so bytes no longer hold the
// document as it was written.
std::vector<ExactNumber> scan_document(const std::string &name, std::string &bytes)
{
    return Scanner(name, bytes).run();
}

void put_numbers(json_value *root, const std::vector<ExactNumber> &numbers)
{
    size_t next = 0;
    visit_values(root, [&](json_value &value) {
        if (!is_number(value) || next == numbers.size())
            return;
        if (value.type == json_integer)
            value.u.integer = numbers[next].integer;
        else
            value.u.dbl = numbers[next].real;
        ++next;
    });
}

} // namespace jsonfmt
