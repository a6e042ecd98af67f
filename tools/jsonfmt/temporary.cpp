#include "temporary.h"

#include "document.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace jsonfmt {

namespace {

/* Every signal whose default action ends the process, but the real-time
 * ones (a range) and SIGKILL, which cannot be caught. */
const int ending_signals[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGPIPE,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

/* The program's own faults: once the temporary file is gone they take
 * their default course, so the core dump and the status tell what happened. */
const int fault_signals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

/* What the signal handlers remove: the only state they may touch. */
char temporary_path[PATH_MAX];
volatile sig_atomic_t temporary_exists = 0;

extern "C" void end_on_signal(int number)
{
    // unlink and _exit are both async-signal-safe; exit would run atexit handlers and flush stdio
    // in the middle of interrupted code.
    if (temporary_exists)
        unlink(temporary_path);
    _exit(128 + number);
}

/* With the default action back, the signal raised again is delivered as
 * the handler returns, and a fault's instruction faults again. */
extern "C" void fail_on_signal(int number)
{
    if (temporary_exists)
        unlink(temporary_path);
    signal(number, SIG_DFL);
    raise(number);
}

/* Calls step with every signal that removes the temporary file. */
template <typename Step>
void for_each_cleanup_signal(Step step)
{
    for (int number : ending_signals)
        step(number, end_on_signal);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        step(number, end_on_signal);
    for (int number : fault_signals)
        step(number, fail_on_signal);
}

/* Holds the cleanup signals back for its lifetime, so that the handler never
 * sees a name half made or a file half renamed. */
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        for_each_cleanup_signal([&](int number, void (*)(int)) { sigaddset(&held, number); });
        sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    sigset_t before_;
};

} // namespace

void remove_temporary_on_signals()
{
    for_each_cleanup_signal([](int number, void (*handler)(int)) {
        struct sigaction action;
        if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            return;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    });
}

TemporaryFile::TemporaryFile(const std::string &folder, const std::string &base,
                             const std::string &name)
{
    std::string path = folder + "/." + base + ".XXXXXX";
    // The >= keeps a byte for the terminating NUL.
    if (path.size() >= sizeof temporary_path) {
        throw Failure(name +
                      ": cannot create a temporary file beside it: " + std::strerror(ENAMETOOLONG));
    }
    SignalsHeld held;
    std::memcpy(temporary_path, path.c_str(), path.size() + 1);
    // mkostemp replaces the X's in place, so temporary_path holds the real name from here.
    fd_ = mkostemp(temporary_path, O_CLOEXEC);
    if (fd_ < 0)
        throw Failure(name + ": cannot create a temporary file beside it: " + std::strerror(errno));
    temporary_exists = 1;
}

TemporaryFile::~TemporaryFile()
{
    if (fd_ >= 0)
        close(fd_);
    if (renamed_)
        return;
    SignalsHeld held;
    unlink(temporary_path);
    temporary_exists = 0;
}

bool TemporaryFile::close_file()
{
    // Forgotten before the close, even one that fails, so the destructor cannot close a descriptor
    // number that may since have been reused.
    int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
}

bool TemporaryFile::rename_to(const std::string &target)
{
    SignalsHeld held;
    if (rename(temporary_path, target.c_str()) != 0)
        return false;
    renamed_ = true;
    temporary_exists = 0;
    return true;
}

} // namespace jsonfmt
