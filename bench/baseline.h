/* An earlier commit's library, loaded beside today's for side-by-side rows:
 * scripts/bench --baseline REV builds it and names it in
 * $VANDREL_BENCH_BASELINE. */
#ifndef VANDREL_BENCH_BASELINE_H
#define VANDREL_BENCH_BASELINE_H

#include "ours.h"

namespace bench {

/* Its writers, with rows named "baseline_ours..."; null when no baseline is
 * named. Exits with a message when the named library cannot be loaded or
 * lacks the two-pass writer. */
const OurLibrary *baselineLibrary();

} // namespace bench

#endif
