/* jsonfmt's default --max-size: what the machine's memory allows. */
#include "input-limit.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The limit under test is a sixteenth of physical memory, capped at 2 GiB. The units are unsigned
// long long because products such as 4096 * gib, which is 2^42, do not fit in 32 bits.
const unsigned long long mib = 1ULL << 20;
const unsigned long long gib = 1ULL << 30;

struct MemoryCase {
    unsigned long long physical_bytes;
    unsigned long long max_size;
};

class DefaultMaxSize : public testing::TestWithParam<MemoryCase> {};

TEST_P(DefaultMaxSize, IsTheSmallerOfTheLoaderLimitAndAShareOfMemory)
{
    EXPECT_EQ(jsonfmt::default_max_size(GetParam().physical_bytes), GetParam().max_size);
}

// The two limits meet at 32 GiB, since 32 / 16 = 2; sixteen bytes less gives one byte less. The
// largest value would expose a sum that wraps.
INSTANTIATE_TEST_SUITE_P(Machines, DefaultMaxSize,
                         testing::Values(MemoryCase{0, 2 * gib},          /* unknown */
                                         MemoryCase{256 * mib, 16 * mib}, /* a small device */
                                         MemoryCase{1 * gib, 64 * mib},
                                         MemoryCase{23 * gib + 5, 23 * gib / 16}, /* rounded down */
                                         MemoryCase{32 * gib - 16, 2 * gib - 1},  /* just below */
                                         MemoryCase{32 * gib, 2 * gib}, /* where they meet */
                                         MemoryCase{4096 * gib, 2 * gib},
                                         MemoryCase{ULLONG_MAX, 2 * gib}));

// Zero would mean unknown memory, as in the first case above.
TEST(PhysicalMemory, IsKnownHere)
{
    EXPECT_GT(jsonfmt::physical_memory(), 0ULL);
}

} // namespace
