/* One parse of json-parser whose allocations come from blocks owned by the
 * arena. json-parser makes every value, zero-filled, in its first pass and
 * every string and member or element array in its second, each in document
 * order; the arena keeps the two in regions of their own, so that blocks the
 * conversion has left behind can go back to the heap before the end. */
#ifndef VANDREL_PARSE_ARENA_H
#define VANDREL_PARSE_ARENA_H

#include <json.h>

#include <csetjmp>
#include <cstddef>

class ParseArena {
public:
    ParseArena();
    ~ParseArena();
    ParseArena(const ParseArena &) = delete;
    ParseArena &operator=(const ParseArena &) = delete;

    /* Room for length bytes of text and the one NUL after them, which
     * json-parser needs: it reads one byte past a text that ends inside a
     * literal. Null when memory runs out. */
    char *textRoom(size_t length);

    /* Parses exactly length bytes of text, the caller's or textRoom's, less
     * the white space that separates nothing, with default settings but for
     * the allocator: where it lies when json-parser cannot read past its end,
     * else from textRoom's block, which then goes. Null when json-parser
     * refuses the text or memory runs out. The tree lives in the arena: it is
     * never freed on its own. */
    const json_value *parse(const char *text, size_t length);

    /* Nothing made before `object`, an object of this arena's tree, is
     * needed any more: the blocks that hold only such values and data go. */
    void releaseBefore(const json_value &object)
    {
        releaseBlocksBefore(values_, &object);
        if (object.u.object.length != 0)
            releaseBlocksBefore(data_, object.u.object.values);
    }

private:
    struct Block;
    /* Blocks in the order they were taken, and the one being filled. */
    struct Region {
        Block *oldest = nullptr;
        Block *newest = nullptr;
        char *free = nullptr;
        size_t left = 0;
    };

    void *allocate(size_t size, bool zero);
    void addBlock(Region &region, size_t size);
    const json_value *parseText(const char *text, size_t length);
    static void releaseBlocksBefore(Region &region, const void *at);
    static void releaseUpTo(Region &region, const Block *kept);
    static void *allocateFor(size_t size, int zero, void *arena);
    static void releaseNothing(void *, void *) {}

    Region values_;
    Region data_;
    char *text_ = nullptr;
    size_t blockSize_ = 0;
    json_settings settings_;
    std::jmp_buf escape_;
};

#endif
