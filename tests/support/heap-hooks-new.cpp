// C++ allocations pass through the heap hooks too: the global operators new
// and delete go to malloc and free, so that a counted or failed call is the
// same under every runner (valgrind replaces the C++ runtime's own).
#include <cstdlib>
#include <new>

namespace {

void *allocate(std::size_t size)
{
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *allocate_aligned(std::size_t size, std::align_val_t alignment)
{
    std::size_t boundary = static_cast<std::size_t>(alignment);
    if (boundary < sizeof(void *))
        boundary = sizeof(void *);
    void *block = nullptr;
    if (posix_memalign(&block, boundary, size == 0 ? 1 : size) == 0)
        return block;
    throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}

void *operator new[](std::size_t size)
{
    return allocate(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void *operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned(size, alignment);
}

void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned(size, alignment);
}

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete[](void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
