// Work that must not recurse, run where recursion would overflow at once.
#ifndef VANDREL_TEST_SUPPORT_SMALL_STACK_H
#define VANDREL_TEST_SUPPORT_SMALL_STACK_H

#include <cstddef>
#include <functional>

namespace test_support {

// Runs job to its end on a thread whose stack holds stack_bytes; false when
// no such thread could be started (job has not run then).
bool run_on_small_stack(size_t stack_bytes, const std::function<void()> &job);

} // namespace test_support

#endif
