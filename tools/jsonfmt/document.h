/* Reading and parsing the documents jsonfmt works on. */
#ifndef JSONFMT_DOCUMENT_H
#define JSONFMT_DOCUMENT_H

#include "json-builder.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace jsonfmt {

/* A file that cannot be read, parsed, edited or written: exit 1. The
 * message starts with the name of the file at fault. */
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TreeRelease {
    void operator()(json_value *value) const { json_builder_free(value); }
};
/* A parsed tree with the builder extension, so it can be edited and written. */
using Tree = std::unique_ptr<json_value, TreeRelease>;

/* How messages name an input: "-" is standard input. */
std::string display_name(const std::string &input);

/* The whole file, or standard input for "-"; refused when longer than
 * max_size bytes. */
std::string read_input(const std::string &input, size_t max_size);

/* Parses bytes that must be RFC 8259 JSON, after a UTF-8 byte order mark if
 * they start with one; a refusal says "NAME: LINE:COLUMN: reason". Numbers
 * keep the exact values of their text. */
Tree parse_document(const std::string &name, std::string bytes);

Tree load_document(const std::string &input, size_t max_size);

/* Throws "NAME: WHAT needs an object at the root" unless it has one. */
void require_object_root(const json_value &root, const std::string &name, const char *what);

} // namespace jsonfmt

#endif
