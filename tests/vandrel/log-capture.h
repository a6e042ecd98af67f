/* Captures what the library passes to the logging library: this executable
 * defines qv_log_err and qv_log_info itself, and the library binds to them. */
#ifndef VANDREL_TESTS_LOG_CAPTURE_H
#define VANDREL_TESTS_LOG_CAPTURE_H

#include <string>
#include <vector>

struct LoggedLine {
    std::string format;
    std::string text;
};

/* Lines logged since the last call, oldest first; the record is emptied. */
std::vector<LoggedLine> takeErrorLines();
std::vector<LoggedLine> takeInfoLines();

/* How many info lines had been logged when this executable started, that is
 * after the library had been loaded and initialised. */
size_t infoLinesAtStartup();

#endif
