/* "00" to "99", two characters each: one division by 100 gives two digits.
 * Shared by the integer and double writers. */
#ifndef VANDREL_DIGIT_PAIRS_H
#define VANDREL_DIGIT_PAIRS_H

struct DigitPairs {
    char text[200];
};

extern const DigitPairs digit_pairs;

#endif
