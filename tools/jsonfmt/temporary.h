/* The temporary file that becomes an output once it is complete, and its
 * removal on every way out: errors, and the signals that end the process. */
#ifndef JSONFMT_TEMPORARY_H
#define JSONFMT_TEMPORARY_H

#include <string>

namespace jsonfmt {

/* Makes every signal whose default action ends the process remove the
 * temporary file being written, if any: a fault (SIGSEGV, SIGABRT and the
 * like) then takes its default action, any other exits with 128 + the
 * signal's number. Signals ignored at start stay ignored. */
void remove_temporary_on_signals();

/* A new file in folder, removed again unless renamed; one at a time. */
class TemporaryFile {
public:
    /* Throws Failure "NAME: cannot create a temporary file beside it: ..."
     * naming name. */
    TemporaryFile(const std::string &folder, const std::string &base, const std::string &name);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    int fd() const { return fd_; }
    /* Closes the file; false with errno set when that fails. */
    bool close_file();
    /* Renames the closed file to target; false with errno set on failure,
     * the file then still removed by the destructor. */
    bool rename_to(const std::string &target);

private:
    int fd_ = -1;
    bool renamed_ = false;
};

} // namespace jsonfmt

#endif
