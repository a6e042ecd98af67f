/*
 * Derives the default input limit from the machine's physical memory; a memory size of 0, meaning
 * unknown, leaves the loader's own limit in force.
 */
#include "input-limit.h"

#include <unistd.h>

namespace jsonfmt {

size_t default_max_size(unsigned long long physical_bytes)
{
    // 8 GiB gives a share of 512 MiB; from 32 GiB up the loader's limit applies.
    unsigned long long share = physical_bytes / memory_share;
    return physical_bytes == 0 || share >= loader_max_size ? loader_max_size
                                                           : static_cast<size_t>(share);
}

unsigned long long physical_memory()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0)
        return 0;
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
}

} // namespace jsonfmt
