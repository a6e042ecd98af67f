/*
 * Runs a callable on a new thread with the requested stack size and joins it before returning, so
 * the thread can borrow the caller's job by pointer.
 */
#include "small-stack.h"

#include <pthread.h>

namespace test_support {

namespace {

void *run_job(void *job)
{
    (*static_cast<const std::function<void()> *>(job))();
    return nullptr;
}

} // namespace

bool run_on_small_stack(size_t stack_bytes, const std::function<void()> &job)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_t thread;
    // A size below PTHREAD_STACK_MIN is refused here, so the job never runs; the const cast away
    // for pthread_create is restored in run_job.
    bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                   pthread_create(&thread, &attributes, run_job,
                                  const_cast<std::function<void()> *>(&job)) == 0;
    pthread_attr_destroy(&attributes);
    return started && pthread_join(thread, nullptr) == 0;
}

} // namespace test_support
