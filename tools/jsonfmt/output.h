/* Turning a tree into text and putting the text where it belongs. */
#ifndef JSONFMT_OUTPUT_H
#define JSONFMT_OUTPUT_H

#include "json-builder.h"

#include <string>

namespace jsonfmt {

/* The text of root in format, ended by one line break (CR LF when the
 * indented layout asks for them). */
std::string format_text(json_value *root, json_text_format format);

void write_standard_output(const std::string &text);

/* Writes text to a temporary file beside path and renames it over path, so
 * path holds either its old bytes or all of text. A symbolic link is
 * followed, and an existing file keeps its permissions and, where
 * allowed, its owner. */
void replace_file(const std::string &path, const std::string &text);

} // namespace jsonfmt

#endif
