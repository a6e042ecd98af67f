/* Where the writer's text goes: the measured buffer, the chunks handed to
 * the caller's function, the growing heap block, all behind one face, and
 * the cursor the writer moves through them. */
#ifndef VANDREL_TEXT_OUTLETS_H
#define VANDREL_TEXT_OUTLETS_H

#include "double-text.h"
#include "json-builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Internal linkage: the walk's unit is the only user.
namespace {

// Where the text goes. An outlet that is not sized beforehand keeps
// piece_room bytes beyond its limit and drains whenever the text has passed
// the limit. The writer tests the limit once for each child of a container,
// once for each closing bracket, and puts down the bounded pieces in
// between whole: a separator and its line break, a member's name of up to
// longest_part bytes and a scalar together fit in piece_room, and so do an
// opening bracket and its line break after a separator and a name. Strings
// and runs of indentation longer than longest_part are cut to fit, and test
// the limit again when they end.
const size_t piece_room = 1024;
const size_t longest_part = 128;                    // of a string's bytes or a run of indentation
const size_t after_escaped = 4;                     // a closing quote, a colon and a space
const size_t longest_line_break = 2 + longest_part; // CR LF and a run
const size_t longest_short_string = 2 + 2 * longest_part; // quoted, every byte escaped
const size_t longest_separator = 2 + longest_line_break;
const size_t longest_member_prefix = longest_short_string + 2;
// A double is formatted in place, with the formatter's scratch past it.
const size_t longest_scalar = std::max<size_t>(longest_short_string, double_text_capacity + 2);
static_assert(piece_room >= longest_separator + longest_member_prefix + longest_scalar,
              "a child's bounded pieces fit in the room past the limit");

inline uintptr_t address(const json_char *pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// The buffer the measure sized: its limit is the highest address, so it
// never drains, and it has no room past the text for a double's scratch.
class MeasuredBuffer {
public:
    static constexpr bool sized = true;
    explicit MeasuredBuffer(json_char *buffer) : buffer_(buffer) {}
    json_char *start() const { return buffer_; }
    static uintptr_t limit() { return UINTPTR_MAX; }
    static uintptr_t end() { return UINTPTR_MAX; }
    static json_char *drain(json_char *out) { return out; }
    static bool failed() { return false; }

private:
    json_char *const buffer_;
};

// Hands the text to the caller's write function in chunks of exactly
// chunk_bytes, the last one shorter; holds the rest of a piece that passed
// the chunk's end until the next drain. After the first refusal it writes
// nothing more and keeps taking text into its buffer, which the walk then
// abandons.
class ChunkOutlet {
public:
    static constexpr bool sized = false;

    ChunkOutlet(json_char *buffer, size_t chunk_bytes, json_write_fn write, void *context)
        : buffer_(buffer),
          chunk_bytes_(chunk_bytes),
          write_(write),
          context_(context)
    {
    }

    json_char *start() const { return buffer_; }
    uintptr_t limit() const { return address(buffer_ + chunk_bytes_); }
    uintptr_t end() const { return address(buffer_ + chunk_bytes_ + piece_room); }
    bool failed() const { return result_ != 0; }
    int result() const { return result_; }

    json_char *drain(json_char *out)
    {
        const json_char *from = buffer_;
        while (result_ == 0 && static_cast<size_t>(out - from) >= chunk_bytes_) {
            result_ = write_(context_, from, chunk_bytes_);
            from += chunk_bytes_;
        }
        if (result_ != 0)
            return buffer_;
        const size_t rest = static_cast<size_t>(out - from);
        std::memmove(buffer_, from, rest);
        return buffer_ + rest;
    }

    // The last, short chunk.
    void finish(json_char *out)
    {
        out = drain(out);
        if (result_ == 0 && out != buffer_)
            result_ = write_(context_, buffer_, static_cast<size_t>(out - buffer_));
    }

private:
    json_char *const buffer_;
    const size_t chunk_bytes_;
    const json_write_fn write_;
    void *const context_;
    int result_ = 0;
};

// Out of line: GCC takes a block that realloc failed to move for a freed one.
[[gnu::noinline]] json_char *reallocated(json_char *block, size_t size)
{
    return static_cast<json_char *>(std::realloc(block, size));
}

// A heap block that doubles whenever the text passes its limit. When it
// cannot grow it keeps the block it has, which the walk then abandons.
class GrowingOutlet {
public:
    static constexpr bool sized = false;
    static constexpr size_t first_size = 4096;
    // glibc's least threshold for a block of its own mapping.
    static constexpr size_t largest_cut = 128 * 1024;

    GrowingOutlet() : block_(static_cast<json_char *>(std::malloc(first_size))), size_(first_size)
    {
    }
    ~GrowingOutlet() { std::free(block_); }
    GrowingOutlet(const GrowingOutlet &) = delete;
    GrowingOutlet &operator=(const GrowingOutlet &) = delete;

    bool failed() const { return failed_; }
    json_char *start() const { return block_; }
    uintptr_t limit() const { return address(block_ + size_ - piece_room); }
    uintptr_t end() const { return address(block_ + size_); }

    json_char *drain(json_char *out)
    {
        const size_t used = static_cast<size_t>(out - block_);
        // A doubling that would wrap fails the outlet, as malloc would.
        const size_t doubled = 2 * size_;
        json_char *const grown = doubled > size_ ? reallocated(block_, doubled) : nullptr;
        if (grown == nullptr) {
            failed_ = true;
            return block_;
        }
        block_ = grown;
        size_ = doubled;
        return block_ + used;
    }

    // Hands the block over, cut down to the text and its NUL when that
    // frees much of a small block; a failed cut leaves the larger block,
    // which is as good. A large block stays whole: the C library maps such
    // blocks, or they end its heap, and a cut gives pages back that the
    // next text takes afresh, a fault each; its tail was never written.
    json_char *release(json_char *end)
    {
        const size_t used = static_cast<size_t>(end - block_);
        json_char *text = block_;
        if (size_ <= largest_cut && size_ - used > first_size) {
            json_char *const fitted = reallocated(block_, used);
            if (fitted != nullptr)
                text = fitted;
        }
        block_ = nullptr;
        return text;
    }

private:
    json_char *block_;
    size_t size_;
    bool failed_ = block_ == nullptr;
};

// Any outlet behind one face, so that one copy of the writer serves all
// three (a copy per outlet would not fit the armhf library's budget): a
// drain is rare enough to go through a pointer, and the room it leaves is kept here
// for the writer to read directly.
class AnyOutlet {
public:
    template <class Outlet>
    explicit AnyOutlet(Outlet &outlet)
        : outlet_(&outlet),
          drain_(drain_through<Outlet>),
          room_{outlet.start(), outlet.limit(), outlet.end(), outlet.failed()},
          sized_(Outlet::sized)
    {
    }

    // Whether the measure sized the outlet: it never drains, and nothing
    // may be written past the text, not even a double's scratch.
    bool sized() const { return sized_; }

    json_char *start() const { return room_.out; }
    // As addresses: the measured buffer's are no pointers into it.
    uintptr_t limit() const { return room_.limit; }
    uintptr_t end() const { return room_.end; }
    bool failed() const { return room_.failed; }

    json_char *drain(json_char *out)
    {
        room_ = drain_(outlet_, out);
        return room_.out;
    }

private:
    struct Room {
        json_char *out;
        uintptr_t limit;
        uintptr_t end;
        bool failed;
    };

    template <class Outlet>
    static Room drain_through(void *outlet, json_char *out)
    {
        Outlet &drained = *static_cast<Outlet *>(outlet);
        json_char *const next = drained.drain(out);
        return {next, drained.limit(), drained.end(), drained.failed()};
    }

    void *const outlet_;
    Room (*const drain_)(void *outlet, json_char *out);
    Room room_;
    const bool sized_;
};

// Where the writer stands, kept apart from it: the calls that stay calls
// move a copy of it, so that the writer's address never escapes and its
// fields stay in registers. Otherwise each piece would store and reload
// them, since the writer's stores are bytes, which may alias anything. The
// copy goes by reference: returned by value, its slot's address was
// recomputed and spilled for every child on 32-bit ARM.
struct Cursor {
    json_char *out;
    uintptr_t limit; // 0 once the outlet failed
    bool failed;
};

// A failed outlet is not drained again: the text goes on at its start, to
// be abandoned, and a limit of 0 has the next test stop the walk.
[[gnu::noinline]] void refill_cursor(AnyOutlet &outlet, Cursor &at)
{
    if (at.failed) {
        at.out = outlet.start();
    } else {
        at.out = outlet.drain(at.out);
        at.failed = outlet.failed();
    }
    at.limit = at.failed ? 0 : outlet.limit();
}

// Whole when the room left holds the bytes escaped, else as much as it
// holds each time the outlet drains; nothing more once it failed. Ends with
// room for what follows, as a short string does. One inlined copy of the

} // namespace

#endif
