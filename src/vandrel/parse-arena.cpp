#include "parse-arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// json-parser stores nothing that needs more than its value record does.
constexpr size_t alignment = alignof(json_value);
constexpr size_t smallestBlock = 1024;
constexpr size_t largestBlock = 16 * 1024;

/* size rounded up to the alignment. */
size_t aligned(size_t size)
{
    return (size + alignment - 1) & ~(alignment - 1);
}

bool isSpace(char byte)
{
    return static_cast<unsigned char>(byte) <= ' ' &&
           (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t');
}

/* Bytes that end a token by themselves: white space beside one separates
 * nothing. */
bool isDelimiter(char byte)
{
    switch (byte) {
    case '{':
    case '}':
    case '[':
    case ']':
    case ',':
    case ':':
    case '"':
        return true;
    default:
        return false;
    }
}

/* The first byte at or after `from` that is not white space, or `end`.
 * Indentation goes four spaces at a time. */
const char *pastSpace(const char *from, const char *end)
{
    const uint32_t fourSpaces = 0x20202020;
    for (;;) {
        uint32_t four;
        while (end - from >= 4 && (std::memcpy(&four, from, sizeof four), four == fourSpaces))
            from += 4;
        while (from != end && *from == ' ')
            ++from;
        if (from == end || !isSpace(*from))
            return from;
        ++from;
    }
}

/* Just past the closing quote of the string that opens at `open`, or `end`.
 * A quote is escaped by an odd run of backslashes before it; the run stops at
 * the opening quote at the latest. */
const char *pastString(const char *open, const char *end)
{
    const char *from = open + 1;
    for (;;) {
        const auto *quote =
            static_cast<const char *>(std::memchr(from, '"', static_cast<size_t>(end - from)));
        if (quote == nullptr)
            return end;
        const char *run = quote;
        while (run[-1] == '\\')
            --run;
        if ((quote - run) % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
}

/* Copies [from, to) to `copy`, which may lie before `from` in the same
 * block: the text is compacted where it was read. */
char *copyBytes(char *copy, const char *from, const char *to)
{
    std::memmove(copy, from, static_cast<size_t>(to - from));
    return copy + (to - from);
}

/* json-parser spends some sixty instructions on each byte of white space over
 * its two passes, and indented documents are a quarter to two thirds white
 * space. The copy keeps white space only inside strings and between two bare
 * bytes (of numbers, literals or garbage): json-parser skips any other run,
 * or ends a number at it, just as it does at the delimiter beside it, so it
 * reads the same values and refuses the same texts. `copy` may be `text`
 * itself, as the copy never gets ahead of what it has read. Returns the
 * copy's end. */
[[gnu::noinline]] char *copyCompacted(const char *text, size_t length, char *copy)
{
    const char *at = text;
    const char *const end = text + length;
    char *const start = copy;
    while (at != end) {
        if (*at == '"') {
            const char *past = pastString(at, end);
            copy = copyBytes(copy, at, past);
            at = past;
        } else if (isSpace(*at)) {
            const char *past = pastSpace(at + 1, end);
            if (copy != start && !isDelimiter(copy[-1]) && past != end && !isDelimiter(*past))
                copy = copyBytes(copy, at, past);
            at = past;
        } else {
            *copy++ = *at++;
        }
    }
    return copy;
}

/* Whether white space is common enough in the first kilobyte to pay for the
 * compacting copy, which costs a tenth of what each byte it leaves out saves;
 * a dense text, such as a long run of numbers, is copied as it is. */
bool spaceIsCommon(const char *text, size_t length)
{
    const char *const sampleEnd = text + (length < 1024 ? length : 1024);
    size_t spaces = 0;
    for (const char *at = text; at != sampleEnd; ++at)
        spaces += isSpace(*at);
    return spaces * 16 >= static_cast<size_t>(sampleEnd - text);
}

/* A text json-parser can read where it lies: each of its look-aheads past a
 * byte (a literal's letters, an escape's hex digits) stops at a delimiter or
 * white space, so none passes a text that ends in one. */
bool endsSafely(const char *text, size_t length)
{
    return length != 0 && (isDelimiter(text[length - 1]) || isSpace(text[length - 1]));
}

} // namespace

struct alignas(json_value) ParseArena::Block {
    Block *next;
    char *end;

    bool holds(const void *at) const
    {
        auto address = reinterpret_cast<uintptr_t>(at);
        return address >= reinterpret_cast<uintptr_t>(this + 1) &&
               address < reinterpret_cast<uintptr_t>(end);
    }
};

/* Only the allocator runs for every value: the rest, once a parse, a block or
 * an object, is marked cold and built for size, the compaction with it. */

/* json-parser's default settings but for the allocator. */
[[gnu::cold]] ParseArena::ParseArena() : settings_{}
{
    settings_.mem_alloc = allocateFor;
    settings_.mem_free = releaseNothing;
    settings_.user_data = this;
}

[[gnu::cold]] ParseArena::~ParseArena()
{
    releaseUpTo(values_, nullptr);
    releaseUpTo(data_, nullptr);
    std::free(text_);
}

[[gnu::cold]] void ParseArena::releaseUpTo(Region &region, const Block *kept)
{
    while (region.oldest != kept) {
        Block *next = region.oldest->next;
        std::free(region.oldest);
        region.oldest = next;
    }
}

/* A failure leaves json-parser by longjmp: it is C, holds nothing but arena
 * memory, and so never runs its own clean-up of a half-built tree. */
[[gnu::cold]] void ParseArena::addBlock(Region &region, size_t size)
{
    size_t payload = size > blockSize_ ? size : blockSize_;
    auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + payload));
    if (block == nullptr)
        std::longjmp(escape_, 1);
    block->next = nullptr;
    block->end = reinterpret_cast<char *>(block + 1) + payload;
    (region.newest == nullptr ? region.oldest : region.newest->next) = block;
    region.newest = block;
    region.free = reinterpret_cast<char *>(block + 1);
    region.left = payload;
}

/* json-parser asks for zeroed memory only for its values, which is how the
 * arena tells its two passes apart. */
void *ParseArena::allocate(size_t size, bool zero)
{
    Region &region = zero ? values_ : data_;
    // Beyond this neither the rounding nor a block's header can be added.
    if (size > SIZE_MAX - alignment - sizeof(Block))
        std::longjmp(escape_, 1);
    size_t rounded = aligned(size);
    if (rounded > region.left)
        addBlock(region, rounded);
    void *memory = region.free;
    region.free += rounded;
    region.left -= rounded;
    // A clearing of known size takes a few stores instead of a call.
    if (zero && size == sizeof(json_value))
        std::memset(memory, 0, sizeof(json_value));
    else if (zero)
        std::memset(memory, 0, size);
    return memory;
}

void *ParseArena::allocateFor(size_t size, int zero, void *arena)
{
    return static_cast<ParseArena *>(arena)->allocate(size, zero != 0);
}

/* Blocks go in the order they were filled, up to the one that holds `at`;
 * when none holds it, nothing is known to be behind it and none goes. */
[[gnu::cold]] void ParseArena::releaseBlocksBefore(Region &region, const void *at)
{
    Block *holder = region.oldest;
    while (holder != nullptr && !holder->holds(at))
        holder = holder->next;
    if (holder != nullptr)
        releaseUpTo(region, holder);
}

[[gnu::cold]] char *ParseArena::textRoom(size_t length)
{
    text_ = length == SIZE_MAX ? nullptr : static_cast<char *>(std::malloc(length + 1));
    return text_;
}

[[gnu::cold]] const json_value *ParseArena::parseText(const char *text, size_t length)
{
    // Blocks small against the tree, so that little of one is held unused
    // and those left behind go back soon; larger for long texts, as each
    // costs a heap call.
    blockSize_ =
        length / 16 < largestBlock - smallestBlock ? length / 16 + smallestBlock : largestBlock;
    if (setjmp(escape_) != 0)
        return nullptr;
    return json_parse_ex(&settings_, text, length, nullptr);
}

[[gnu::cold]] const json_value *ParseArena::parse(const char *text, size_t length)
{
    bool compact = spaceIsCommon(text, length);
    const json_value *root = nullptr;
    if (!compact && endsSafely(text, length)) {
        root = parseText(text, length);
    } else if (text == text_ || textRoom(length) != nullptr) {
        // Copied or compacted into the text block (or within it), and ended.
        char *end = compact         ? copyCompacted(text, length, text_)
                    : text == text_ ? text_ + length
                                    : copyBytes(text_, text, text + length);
        *end = '\0';
        auto kept = static_cast<size_t>(end - text_);
        // Nothing points into the block yet: it may move as it shrinks.
        if (kept != length) {
            if (auto *shrunk = static_cast<char *>(std::realloc(text_, kept + 1)))
                text_ = shrunk;
        }
        root = parseText(text_, kept);
    }
    // json-parser is done with the text.
    std::free(text_);
    text_ = nullptr;
    return root;
}
