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
    if (zero)
        std::memset(memory, 0, size);
    return memory;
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
    std::memcpy(terminated, text, length);
    terminated[length] = '\0';
    blockSize_ = length / 2 + smallestBlock;
    return json_parse_ex(&settings, terminated, length, nullptr);
}
