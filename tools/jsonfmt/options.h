/* The command line of jsonfmt, read into one record. */
#ifndef JSONFMT_OPTIONS_H
#define JSONFMT_OPTIONS_H

#include "json-builder.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace jsonfmt {

/* A command line that cannot be carried out as written: exit 2. */
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Action { format, help, version };

struct Options {
    Action action = Action::format;
    json_text_format format = {json_layout_indented, 0, 3};
    std::vector<std::string> inputs; /* "-" is standard input */
    std::string output;              /* empty: standard output */
    bool in_place = false;
    std::string sort_by;
    std::vector<std::string> merges;
    std::string get_path; /* empty: format the document */
};

/* Throws UsageError with a message that names the fault. */
Options parse_options(int argc, char **argv);

/* The short usage shown after a usage error. */
const char *usage_line();
const char *help_text();

} // namespace jsonfmt

#endif
