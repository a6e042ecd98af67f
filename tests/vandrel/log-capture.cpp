/*
 * Stands in for the logging library: each call to qv_log_err or qv_log_info is turned into a
 * LoggedLine and appended to one of two lists shared by the whole process. The take functions hand
 * a list to the test and leave an empty one behind. One mutex guards both lists, so lines may
 * arrive from several threads. The number of info lines present when this file's statics are set
 * up is kept apart, and later takes do not change it.
 */
#include "log-capture.h"

#include "qvlog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

struct CapturedLog {
    std::mutex guard;
    std::vector<LoggedLine> errors;
    std::vector<LoggedLine> infos;
};

CapturedLog &capturedLog()
{
    // Built on first use, so a library that logs during its own initialisation already finds a
    // working record.
    static CapturedLog log;
    return log;
}

std::string formatted(const char *format, va_list arguments)
{
    // Measuring uses up an argument list, so it works on a copy and leaves the original for the
    // real formatting. For "%d" with 42 the length is 2 and the second call may write 3 bytes, the
    // last being the NUL.
    va_list counting;
    va_copy(counting, arguments);
    int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    return text;
}

void record(std::vector<LoggedLine> CapturedLog::*lines, const char *format, va_list arguments)
{
    LoggedLine line{format, formatted(format, arguments)};
    CapturedLog &log = capturedLog();
    std::lock_guard<std::mutex> lock(log.guard);
    (log.*lines).push_back(std::move(line));
}

std::vector<LoggedLine> take(std::vector<LoggedLine> CapturedLog::*lines)
{
    CapturedLog &log = capturedLog();
    std::lock_guard<std::mutex> lock(log.guard);
    std::vector<LoggedLine> taken;
    taken.swap(log.*lines);
    return taken;
}

// Libraries are initialised before the executable's own statics.
const size_t startupInfoCount = [] {
    CapturedLog &log = capturedLog();
    std::lock_guard<std::mutex> lock(log.guard);
    return log.infos.size();
}();

} // namespace

extern "C" __attribute__((visibility("default"))) int qv_log_err(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    record(&CapturedLog::errors, format, arguments);
    va_end(arguments);
    return 0;
}

extern "C" __attribute__((visibility("default"))) int qv_log_info(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    record(&CapturedLog::infos, format, arguments);
    va_end(arguments);
    return 0;
}

std::vector<LoggedLine> takeErrorLines()
{
    return take(&CapturedLog::errors);
}
std::vector<LoggedLine> takeInfoLines()
{
    return take(&CapturedLog::infos);
}
size_t infoLinesAtStartup()
{
    return startupInfoCount;
}
