/* Turning a tree into text and putting the text where it belongs. */
#ifndef JSONFMT_OUTPUT_H
#define JSONFMT_OUTPUT_H

#include "json-builder.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace jsonfmt {

/* A text longer than the measure can count or the file system has room
 * for. */
struct OutputTooLarge : std::runtime_error {
    explicit OutputTooLarge(const std::string &detail = "")
        : std::runtime_error("output too large" + detail)
    {
    }
};

/* What an output receives, put down as it is written and never held whole:
 * a text made beforehand, the text of a tree in a format ended by one line
 * break (CR LF when the indented layout asks for them), or texts as lines.
 * The tree must outlive the Output. */
class Output {
public:
    explicit Output(std::string text) : text_(std::move(text)) {}
    Output(json_value *root, json_text_format format) : root_(root), format_(format) {}
    /* A text, or each text of a non-empty list of texts, as its bytes on a
     * line of its own, as a shell script wants them. */
    static Output lines(const json_value &texts);

    /* Writes it all to fd; false with errno set on failure. */
    bool write_to(int fd) const;
    /* At least the length of the text; SIZE_MAX when the measure saturates. */
    size_t length_bound() const;

private:
    std::string text_;
    json_value *root_ = nullptr;
    json_text_format format_{};
    const json_value *lines_ = nullptr;
};

/* Writes output to standard output, whatever it is open on; a text that
 * cannot be measured, or that the file system of a regular file has no
 * room for, is refused before a byte goes out. */
void write_standard_output(const Output &output);

/* Puts output in path. A name of one of the process's descriptors
 * (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one) is written
 * through that descriptor, whatever it is open on. An output that exists and
 * is not a regular file (a device, a FIFO, a socket) is written directly.
 * Any other is replaced: the text goes to a temporary file beside
 * it, renamed over it once complete, so path holds either its old bytes or
 * all of the text. Symbolic links are followed, dangling ones too, and an existing
 * file keeps its permissions and, where allowed, its owner. A text that the
 * file system has no room for is refused before anything is written. Returns a
 * warning when the owner could not be kept, else an empty text. */
std::string write_file(const std::string &path, const Output &output);

/* Whether write_file would replace path: a regular file, directly or
 * through links, not named as one of the process's descriptors. */
bool is_replaceable_file(const std::string &path);

} // namespace jsonfmt

#endif
