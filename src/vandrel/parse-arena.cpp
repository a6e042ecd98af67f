#include "parse-arena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t alignment = alignof(std::max_align_t);
constexpr size_t smallestBlock = 4096;

/* size rounded up to the alignment, or 0 when that cannot be addressed. */
size_t aligned(size_t size)
{
    if (size > SIZE_MAX - (alignment - 1))
        return 0;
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

char *copyBytes(char *copy, const char *from, const char *to)
{
    std::memcpy(copy, from, static_cast<size_t>(to - from));
    return copy + (to - from);
}

/* json-parser spends some sixty instructions on each byte of white space over
 * its two passes, and indented documents are a quarter to two thirds white
 * space. The copy keeps white space only inside strings and between two bare
 * bytes (of numbers, literals or garbage): json-parser skips any other run,
 * or ends a number at it, just as it does at the delimiter beside it, so it
 * reads the same values and refuses the same texts. Returns the copy's end. */
char *copyCompacted(const char *text, size_t length, char *copy)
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

} // namespace

struct alignas(std::max_align_t) ParseArena::Block {
    Block *next;
};

ParseArena::~ParseArena()
{
    while (blocks_ != nullptr) {
        Block *next = blocks_->next;
        std::free(blocks_);
        blocks_ = next;
    }
}

/* A failure leaves json-parser by longjmp: it is C, holds nothing but arena
 * memory, and so never runs its own clean-up of a half-built tree. */
void ParseArena::addBlock(size_t size)
{
    if (size > SIZE_MAX - sizeof(Block))
        std::longjmp(escape_, 1);
    size_t payload = size > blockSize_ || blockSize_ > SIZE_MAX - sizeof(Block) ? size : blockSize_;
    auto *block = static_cast<Block *>(std::malloc(sizeof(Block) + payload));
    if (block == nullptr)
        std::longjmp(escape_, 1);
    block->next = blocks_;
    blocks_ = block;
    free_ = reinterpret_cast<char *>(block + 1);
    left_ = payload;
}

void *ParseArena::allocate(size_t size, bool zero)
{
    size_t rounded = aligned(size == 0 ? 1 : size);
    if (rounded == 0)
        std::longjmp(escape_, 1);
    if (rounded > left_)
        addBlock(rounded);
    void *memory = free_;
    free_ += rounded;
    left_ -= rounded;
    // json-parser asks for zeroed memory only for its values: a clearing of
    // known size takes a few stores instead of a call.
    if (zero && size == sizeof(json_value))
        std::memset(memory, 0, sizeof(json_value));
    else if (zero)
        std::memset(memory, 0, size);
    return memory;
}

/* The last allocation ends at `end` after all: the rest of it goes back to
 * the block. */
void ParseArena::giveBackAfter(char *end)
{
    size_t unused = static_cast<size_t>(free_ - end) & ~(alignment - 1);
    free_ -= unused;
    left_ += unused;
}

void *ParseArena::allocateFor(size_t size, int zero, void *arena)
{
    return static_cast<ParseArena *>(arena)->allocate(size, zero != 0);
}

const json_value *ParseArena::parse(const char *text, size_t length)
{
    if (length == SIZE_MAX)
        return nullptr;
    // json-parser's tree takes 1.4 to 3.6 times the text on 64 bits, less on
    // 32. The first block holds the copy and a tree as large as the text;
    // each later one half the text, so that less than that is held unused.
    blockSize_ = length <= (SIZE_MAX - smallestBlock) / 2 ? length * 2 + smallestBlock : length;
    json_settings settings{};
    settings.mem_alloc = allocateFor;
    settings.mem_free = releaseNothing;
    settings.user_data = this;
    if (setjmp(escape_) != 0)
        return nullptr;
    auto *terminated = static_cast<char *>(allocate(length + 1, false));
    char *copyEnd = spaceIsCommon(text, length) ? copyCompacted(text, length, terminated)
                                                : copyBytes(terminated, text, text + length);
    *copyEnd = '\0';
    giveBackAfter(copyEnd + 1);
    blockSize_ = length / 2 + smallestBlock;
    return json_parse_ex(&settings, terminated, static_cast<size_t>(copyEnd - terminated), nullptr);
}
