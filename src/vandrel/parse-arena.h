/* One parse of json-parser whose allocations come from a few large blocks
 * owned by the arena and released together when it is destroyed. */
#ifndef VANDREL_PARSE_ARENA_H
#define VANDREL_PARSE_ARENA_H

#include <json.h>

#include <csetjmp>
#include <cstddef>

class ParseArena {
public:
    ParseArena() = default;
    ~ParseArena();
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;

    /* Parses a NUL-terminated copy of exactly length bytes of text (json-parser
     * reads one byte past an unfinished literal), less the white space that
     * separates nothing, with default settings but for the allocator. Null when json-parser refuses the text or memory
     * runs out. The tree lives in the arena: it is never freed on its own. */
    const json_value *parse(const char *text, size_t length);

private:
    struct Block;

    void *allocate(size_t size, bool zero);
    void addBlock(size_t size);
    void giveBackAfter(char *end);
    static void *allocateFor(size_t size, int zero, void *arena);
    static void releaseNothing(void *, void *) {}

    Block *blocks_ = nullptr;
    char *free_ = nullptr;
    size_t left_ = 0;
    size_t blockSize_ = 0;
    std::jmp_buf escape_;
};

#endif
