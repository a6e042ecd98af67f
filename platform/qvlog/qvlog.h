/* Logging interface of the device maker's libqvlog: one printf-style call per
 * event. This folder holds a stand-in with the same two functions. */
#ifndef QVLOG_H
#define QVLOG_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QVLOG_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define QVLOG_PRINTF_LIKE
#endif

/* Logs an error line. The result is the number of bytes written, or negative. */
__attribute__((visibility("default"))) int qv_log_err(const char *format, ...) QVLOG_PRINTF_LIKE;

/* Logs an information line. Same result as qv_log_err. */
__attribute__((visibility("default"))) int qv_log_info(const char *format, ...) QVLOG_PRINTF_LIKE;

#ifdef __cplusplus
}
#endif

#endif
