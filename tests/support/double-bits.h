// A double's bit pattern and back, for tests that walk bit patterns.
#ifndef VANDREL_TEST_SUPPORT_DOUBLE_BITS_H
#define VANDREL_TEST_SUPPORT_DOUBLE_BITS_H

#include <cstdint>
#include <cstring>

namespace test_support {

inline uint64_t bits_of(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double double_of_bits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace test_support

#endif
