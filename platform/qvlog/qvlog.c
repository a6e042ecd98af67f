#include "qvlog.h"

#include <stdarg.h>
#include <stdio.h>

/* The message goes out as given: callers own prefixes and line ends. */
static int write_message(const char *format, va_list arguments)
{
    return vfprintf(stderr, format, arguments);
}

int qv_log_err(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int written = write_message(format, arguments);
    va_end(arguments);
    return written;
}

int qv_log_info(const char *format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int written = write_message(format, arguments);
    va_end(arguments);
    return written;
}
