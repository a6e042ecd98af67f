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
    /* Doubles that read back exactly and text that is always JSON, unless
     * six_digits asks for the library's default text. */
    json_text_format format = {json_layout_indented, 0, 3};
    bool six_digits = false;
    bool lossy = false; /* with six_digits: lost digits are no error */
    bool sort_keys = false;
    size_t max_size = 0;             /* set from the machine's memory unless given */
    std::vector<std::string> inputs; /* "-" is standard input */
    std::string output;              /* "-" or not given: standard output */
    bool output_given = false;
    bool in_place = false;
    std::string sort_by;
    bool sort_by_given = false;
    std::vector<std::string> merges;
    std::string get_path; /* NAME[.NAME...] or a JSON Pointer */
    bool get_given = false;
};

/* Throws UsageError with a message that names the fault. */
Options parse_options(int argc, char **argv);

/* The short usage shown after a usage error. */
const char *usage_line();
const char *help_text();

} // namespace jsonfmt

#endif
