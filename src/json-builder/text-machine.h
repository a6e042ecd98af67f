/* The machine paths the text layer takes, and where it inlines a piece and
 * where it keeps one copy. Strings take 16-byte blocks by SSE2 and test
 * words by SIMD32 on 32-bit ARM unless VANDREL_PORTABLE_TEXT is defined (the
 * portable build), else the portable path. Inlining goes by the width of the
 * machine's registers. Where they are 64 bits wide the walk's
 * state stays in registers beside an inlined piece; on 32-bit machines an
 * inlined copy pushes that state to the stack, and one shared copy is smaller
 * and as fast. Each name stands for one set of attributes. */
#ifndef VANDREL_TEXT_MACHINE_H
#define VANDREL_TEXT_MACHINE_H

#include <stdint.h>

#ifndef VANDREL_PORTABLE_TEXT
#ifdef __SSE2__
#define VANDREL_TEXT_SSE2 1
#elif defined(__ARM_FEATURE_SIMD32)
#define VANDREL_TEXT_SIMD32 1
#endif
#endif

#if UINTPTR_MAX > UINT32_MAX
/* Inlined into every caller, else one copy that is called. */
#define VANDREL_INLINED_OR_CALLED [[gnu::always_inline]] inline
/* The same, and the one copy is not cloned for a caller's constants either. */
#define VANDREL_INLINED_OR_ONE_COPY [[gnu::always_inline]] inline
/* Inlined into every caller, else as the compiler sees fit. */
#define VANDREL_INLINED_OR_LEFT_TO_COMPILER [[gnu::always_inline]] inline
/* Inlined as the compiler sees fit, else one copy that is called. */
#define VANDREL_INLINE_OR_CALLED inline
#else
#define VANDREL_INLINED_OR_CALLED [[gnu::noinline]]
#define VANDREL_INLINED_OR_ONE_COPY [[gnu::noinline, gnu::noclone]]
#define VANDREL_INLINED_OR_LEFT_TO_COMPILER inline
#define VANDREL_INLINE_OR_CALLED [[gnu::noinline]]
#endif

#endif
