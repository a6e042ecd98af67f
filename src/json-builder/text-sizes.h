/* Sums and products of text sizes that could pass their type's largest value
 * stop there instead of wrapping: the measure's promise of SIZE_MAX for a
 * text that does not fit rests on this. Every other sum of the text layer
 * carries a comment on why it cannot pass SIZE_MAX. */
#ifndef VANDREL_TEXT_SIZES_H
#define VANDREL_TEXT_SIZES_H

#include <limits>

namespace {

template <class Size>
inline Size saturating_add(Size a, Size b)
{
    const Size sum = a + b;
    return sum < a ? std::numeric_limits<Size>::max() : sum;
}

template <class Size>
inline Size saturating_multiply(Size a, Size b)
{
    Size product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<Size>::max() : product;
}

} // namespace

#endif
