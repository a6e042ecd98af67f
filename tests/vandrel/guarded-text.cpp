/*
 * Maps whole pages for a copy of the bytes plus one page without access, and sets the copy flush
 * against that page.
 */
#include "guarded-text.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace {

size_t pageSize()
{
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

GuardedText::GuardedText(const std::string &bytes) : size_(bytes.size())
{
    const size_t page = pageSize();
    // With 4096-byte pages, 5 bytes need one page and start at offset 4091; no bytes need none,
    // and the text then points at the guard page.
    const size_t readable = (size_ + page - 1) / page * page;
    mappingSize_ = readable + page;
    mapping_ =
        mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED)
        throw std::bad_alloc();
    char *guard = static_cast<char *>(mapping_) + readable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        // The destructor does not run when the constructor throws.
        munmap(mapping_, mappingSize_);
        throw std::bad_alloc();
    }
    char *start = guard - size_;
    if (size_ != 0)
        std::memcpy(start, bytes.data(), size_);
    text_ = start;
}

GuardedText::~GuardedText()
{
    munmap(mapping_, mappingSize_);
}
