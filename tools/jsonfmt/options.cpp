/*
 * Turns the command line into one Options record or throws UsageError. parse_options sets the
 * defaults, lets getopt_long drive a loop that stores each option, then settles what depends on
 * the whole line and checks the combination last. Help and version return from inside the loop and
 * skip those later steps. The loop and the message helpers share getopt's globals (optind, optarg,
 * optopt), so a message must be built before getopt_long is called again.
 */
#include "options.h"

#include "input-limit.h"
#include "lookup.h"

#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace jsonfmt {

namespace {

/* Wider indents only make the level count overflow, never better text. */
const long max_indent_width = 64;

// Codes start at 256, above every character, so in the switch of parse_options they cannot collide
// with the letters of the short options.
enum LongOnly {
    opt_indent = 256,
    opt_tabs,
    opt_crlf,
    opt_one_line,
    opt_tight_brackets,
    opt_tight_commas,
    opt_tight_colons,
    opt_sort_by,
    opt_merge,
    opt_get,
    opt_six_digits,
    opt_lossy,
    opt_max_size,
    opt_version
};

// The third column is null throughout, which makes getopt_long return the fourth. Rows with a
// letter there share the case of the short option, and that letter must also stand in the option
// string passed to getopt_long. The row of nulls ends the table.
const struct option long_options[] = {
    {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, 'i'},
    {"help", no_argument, nullptr, 'h'},
    {"indent", required_argument, nullptr, opt_indent},
    {"tabs", no_argument, nullptr, opt_tabs},
    {"crlf", no_argument, nullptr, opt_crlf},
    {"one-line", no_argument, nullptr, opt_one_line},
    {"compact", no_argument, nullptr, 'c'},
    {"tight-brackets", no_argument, nullptr, opt_tight_brackets},
    {"tight-commas", no_argument, nullptr, opt_tight_commas},
    {"tight-colons", no_argument, nullptr, opt_tight_colons},
    {"sort-by", required_argument, nullptr, opt_sort_by},
    {"merge", required_argument, nullptr, opt_merge},
    {"get", required_argument, nullptr, opt_get},
    {"sort-keys", no_argument, nullptr, 'S'},
    {"six-digits", no_argument, nullptr, opt_six_digits},
    {"lossy", no_argument, nullptr, opt_lossy},
    {"max-size", required_argument, nullptr, opt_max_size},
    {"version", no_argument, nullptr, opt_version},
    {nullptr, 0, nullptr, 0},
};

// strtoull skips leading blanks and takes a minus sign, turning "-1" into a huge number, so
// parse_max_size insists that the text begins with a digit.
bool is_digit_text_start(const char *text)
{
    return *text >= '0' && *text <= '9';
}

int parse_indent_width(const char *text)
{
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would be
    // taken for a new one. The test for an empty text below is needed too, because there end
    // already points at the terminator and the text would pass as 0.
    errno = 0;
    long width = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || errno != 0 || width < 0 || width > max_indent_width)
        throw UsageError("--indent needs a whole number from 0 to " +
                         std::to_string(max_indent_width) + ", not '" + text + "'");
    return static_cast<int>(width);
}

/* Sizes stay within what a text in memory can count. */
const unsigned long long max_size_limit = SIZE_MAX / 2;

size_t parse_max_size(const char *text)
{
    char *end = nullptr;
    errno = 0;
    unsigned long long size = std::strtoull(text, &end, 10);
    unsigned long long unit = 1;
    // *end is tested first because strchr also finds the terminating zero of "KMG": a plain "100"
    // would otherwise count as having a suffix, and end[1] would lie past the text.
    if (*end && std::strchr("KMG", *end) && end[1] == '\0') {
        unit = *end == 'K' ? 1ULL << 10 : *end == 'M' ? 1ULL << 20 : 1ULL << 30;
        ++end;
    }
    // Dividing the limit by the unit keeps the comparison from overflowing, so the product below
    // fits. "2G" has size 2 and unit 1073741824, which makes 2147483648 bytes.
    if (!is_digit_text_start(text) || *end != '\0' || errno != 0 || size > max_size_limit / unit)
        throw UsageError("--max-size needs a number of bytes with an optional K, M or G, at most " +
                         std::to_string(max_size_limit) + ", not '" + text + "'");
    return static_cast<size_t>(size * unit);
}

/* A long option is named as given, up to any '=': getopt reports only the
 * code of a known one given an argument it does not take. */
std::string unknown_option_message(int code, char **argv)
{
    std::string given = argv[optind - 1];
    if (given.compare(0, 2, "--") == 0) {
        size_t equals = given.find('=');
        // For "--tabs=4" the code is that of a known option, and the message names '--tabs'. An
        // unknown long name leaves the code 0 and is reported whole.
        if (code != 0 && equals != std::string::npos)
            return "option '" + given.substr(0, equals) + "' takes no argument";
        return "unknown option '" + given + "'";
    }
    return std::string("unknown option '-") + static_cast<char>(code) + "'";
}

std::string missing_argument_message(char **argv)
{
    // An option lacks its argument only when it ends the command line. getopt has then stepped
    // past it, so it is the element before optind.
    return std::string("option '") + argv[optind - 1] + "' needs an argument";
}

/* RFC 6901 knows no other escapes. */
void check_pointer(const std::string &pointer)
{
    for (size_t i = 0; i < pointer.size(); ++i) {
        if (pointer[i] != '~')
            continue;
        // Refuses "~2" as well as a '~' at the end. find_pointed depends on this, since its
        // decoding does not report a bad escape.
        if (i + 1 == pointer.size() || (pointer[i + 1] != '0' && pointer[i + 1] != '1'))
            throw UsageError("--get needs a JSON Pointer with '~' only in ~0 and ~1, not '" +
                             pointer + "'");
        ++i;
    }
}

void check_path(const std::string &path)
{
    if (is_pointer(path)) {
        check_pointer(path);
        return;
    }
    // Starts true so that a leading dot is caught. In "a..b" the second dot finds the flag still
    // set and leaves the loop; in "a." the flag is set when the loop ends. An empty path does not
    // get here, because is_pointer accepts it.
    bool segment_empty = true;
    for (char c : path) {
        if (c == '.') {
            if (segment_empty)
                break;
            segment_empty = true;
        } else {
            segment_empty = false;
        }
    }
    if (segment_empty)
        throw UsageError("--get needs NAME[.NAME...] with no empty name, or a JSON Pointer, not '" +
                         path + "'");
}

bool reads_stdin_twice(const std::vector<std::string> &inputs)
{
    int stdin_count = 0;
    for (const std::string &input : inputs)
        stdin_count += input == "-";
    return stdin_count > 1;
}

/* An empty name would slip past the checks below as standard output. */
void check_file_names(const Options &options)
{
    if (options.output_given && options.output.empty())
        throw UsageError("-o needs a file name, not ''");
    if (options.sort_by_given && options.sort_by.empty())
        throw UsageError("--sort-by needs a file name, not ''");
    for (const std::string &other : options.merges)
        if (other.empty())
            throw UsageError("--merge needs a file name, not ''");
    for (const std::string &input : options.inputs)
        if (input.empty())
            throw UsageError("an input file name cannot be empty");
}

/* The combinations that would lose data or make no sense. */
void check_combination(const Options &options)
{
    // Comes first, so that the tests below can take each name as a real file or "-".
    check_file_names(options);
    if (options.lossy && !options.six_digits)
        throw UsageError("--lossy goes only with --six-digits");
    if (options.in_place && options.output_given)
        throw UsageError("-i and -o cannot be used together");
    if (options.in_place) {
        for (const std::string &input : options.inputs)
            if (input == "-")
                throw UsageError("-i needs files to rewrite, not standard input");
    }
    // Each input is written on its own, so with a single output file every result would replace
    // the one before it.
    if (options.output_given && options.inputs.size() > 1)
        throw UsageError("-o takes exactly one input");
    if (reads_stdin_twice(options.inputs))
        throw UsageError("standard input can be read only once");
    // The rest concerns --get alone, which main.cpp carries out in print_member, apart from the
    // formatting of whole files.
    if (!options.get_given)
        return;
    if (options.in_place)
        throw UsageError("--get cannot be used with -i");
    // print_member applies neither option, so they would be ignored without a word.
    if (options.sort_by_given || !options.merges.empty())
        throw UsageError("--get cannot be used with --sort-by or --merge");
    // print_member reads only the first input.
    if (options.inputs.size() > 1)
        throw UsageError("--get takes exactly one input");
    check_path(options.get_path);
}

void set_bit(Options &options, int bit)
{
    options.format.format_bits |= bit;
}

} // namespace

Options parse_options(int argc, char **argv)
{
    Options options;
    // Set before the loop, so that any --max-size overrides it; of several, the last one counts.
    options.max_size = default_max_size(physical_memory());
    bool indent_given = false;
    // Keeps getopt from printing its own messages; faults are reported through UsageError instead.
    opterr = 0;
    // getopt keeps its position in a global, so each call of parse_options has to start again at
    // the first argument.
    optind = 1;
    for (;;) {
        // The leading ':' makes a missing argument come back as ':' instead of '?', which lets the
        // two faults have different messages.
        int code = getopt_long(argc, argv, ":o:ihcS", long_options, nullptr);
        if (code == -1)
            break;
        switch (code) {
        case 'o':
            options.output = optarg;
            options.output_given = true;
            break;
        case 'i':
            options.in_place = true;
            break;
        case 'h':
            options.action = Action::help;
            // Returns at once, so nothing after this option is read and no combination is checked.
            // A fault earlier on the line has already thrown.
            return options;
        case opt_version:
            options.action = Action::version;
            return options;
        case opt_indent:
            // Naming a width also chooses the indented layout. --indent, --one-line and --compact
            // all set the same field, so the last one given wins.
            options.format.layout = json_layout_indented;
            options.format.indent_width = parse_indent_width(optarg);
            indent_given = true;
            break;
        case opt_tabs:
            // Sets only a bit and leaves the layout alone: "-c --tabs" stays compact.
            set_bit(options, json_fmt_tab_indent);
            break;
        case opt_crlf:
            set_bit(options, json_fmt_crlf_breaks);
            break;
        case opt_one_line:
            options.format.layout = json_layout_one_line;
            break;
        case 'c':
            options.format.layout = json_layout_compact;
            break;
        case 'S':
            options.sort_keys = true;
            break;
        case opt_six_digits:
            options.six_digits = true;
            break;
        case opt_lossy:
            options.lossy = true;
            break;
        case opt_max_size:
            options.max_size = parse_max_size(optarg);
            break;
        case opt_tight_brackets:
            set_bit(options, json_fmt_tight_brackets);
            break;
        case opt_tight_commas:
            set_bit(options, json_fmt_tight_commas);
            break;
        case opt_tight_colons:
            set_bit(options, json_fmt_tight_colons);
            break;
        case opt_sort_by:
            options.sort_by = optarg;
            options.sort_by_given = true;
            break;
        case opt_merge:
            // Merges pile up in the order given, which is the order their members are appended in;
            // a repeated -o, --sort-by or --get replaces the earlier value.
            options.merges.push_back(optarg);
            break;
        case opt_get:
            options.get_path = optarg;
            // The flag is needed because an empty path is a valid request for the whole document
            // and must differ from no --get at all.
            options.get_given = true;
            break;
        case ':':
            throw UsageError(missing_argument_message(argv));
        // Reached for '?', when getopt has left the offending code in optopt.
        default:
            throw UsageError(unknown_option_message(optopt, argv));
        }
    }
    /* One tab per level is what --tabs alone asks for. */
    if ((options.format.format_bits & json_fmt_tab_indent) && !indent_given)
        options.format.indent_width = 1;
    // optind is now the first argument that is no option. glibc moves file names standing between
    // options to the end, so "a.json -S" works as "-S a.json" does.
    for (int i = optind; i < argc; ++i)
        options.inputs.push_back(argv[i]);
    // Must come before check_combination, so that -i without files is refused as an attempt to
    // rewrite standard input.
    if (options.inputs.empty())
        options.inputs.push_back("-");
    // Done after the loop, so that the place of --six-digits on the line makes no difference.
    if (!options.six_digits)
        options.format.format_bits |= json_fmt_exact_doubles | json_fmt_valid_json;
    check_combination(options);
    return options;
}

const char *usage_line()
{
    // main prints this right after the error message and adds no line break, so the text has to
    // end with its own.
    return "Usage: jsonfmt [OPTION...] [FILE...]\n"
           "Try 'jsonfmt --help' for more.\n";
}

const char *help_text()
{
    // The numbers here are plain text and must be changed together with the code: 3 spaces with
    // Options::format, 0-64 with max_indent_width, 2G with loader_max_size and the sixteenth with
    // memory_share.
    return "Usage: jsonfmt [OPTION...] [FILE...]\n"
           "Reformat JSON files (standard input when FILE is missing or '-').\n"
           "\n"
           "Layout (default: indented by 3 spaces):\n"
           "  --indent N          indented layout, N indent characters per level (0-64)\n"
           "  --tabs              indent with tabs (one per level unless --indent N)\n"
           "  --crlf              indented layout: CR LF line breaks\n"
           "  --one-line          everything on one line, with spaces\n"
           "  -c, --compact       everything on one line, no optional spaces\n"
           "  --tight-brackets    one-line: no space inside brackets\n"
           "  --tight-commas      one-line: no space after commas\n"
           "  --tight-colons      no space after member colons\n"
           "\n"
           "Numbers and text (default: every value written back exactly, as JSON):\n"
           "  --six-digits        the library's default text: doubles with 6 digits (\"%g\"),\n"
           "                      control bytes raw; a double that loses digits is an error\n"
           "  --lossy             with --six-digits: lost digits only warn\n"
           "\n"
           "Editing:\n"
           "  -S, --sort-keys     order every object's members by name\n"
           "  --sort-by PROTO     order the root object's members after PROTO's root object\n"
           "  --merge OTHER       append OTHER's root object members (repeatable)\n"
           "  --get NAME[.NAME...]  print one member of the root object\n"
           "  --get /POINTER      print the value a JSON Pointer names: /l/0, /a~1b,\n"
           "                      '' the whole document\n"
           "\n"
           "Input:\n"
           "  --max-size N[KMG]   refuse files larger than N bytes (default: 2G, or a\n"
           "                      sixteenth of physical memory when that is less)\n"
           "\n"
           "Output:\n"
           "  -o, --output OUT    write to OUT (replaced whole, only on success)\n"
           "  -i, --in-place      rewrite each FILE (replaced whole, only on success)\n"
           "  -h, --help          show this help and exit\n"
           "      --version       show the library's version and exit\n"
           "\n"
           "Exit status: 0 success, 1 a file could not be read, parsed, edited or\n"
           "written, or --get found no such member or value, 2 usage error.\n";
}

} // namespace jsonfmt
