/* jsonfmt: reformats, sorts, merges and queries JSON files with vandrel. */
#include "document.h"
#include "lookup.h"
#include "options.h"
#include "output.h"
#include "sort-keys.h"
#include "temporary.h"
#include "writable.h"

#include "json-builder.h"
#include "vandrel-version.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace jsonfmt {

namespace {

void report(const std::string &message)
{
    std::fprintf(stderr, "jsonfmt: %s\n", message.c_str());
}

/* Moves the members of other's root object to the end of root. */
void merge_into(json_value &root, const std::string &other_input, size_t max_size)
{
    Tree other = load_document(other_input, max_size);
    require_object_root(*other, display_name(other_input), "--merge");
    if (!json_object_merge(&root, other.get()))
        throw std::bad_alloc();
    other.release(); /* its record is gone, its members are root's now */
}

// Chooses whether numbers that would lose digits stop the output or only cause a warning.
LostDigits lost_digits(const Options &options)
{
    return options.lossy ? LostDigits::warn : LostDigits::refuse;
}

/* The JSON text of value, once the writer is known to put it down. */
Output json_text(json_value *value, const std::string &name, const Options &options)
{
    // Runs before the Output is made, so a refusal thrown here leaves the destination untouched; a
    // returned warning is reported and the work goes on.
    std::string warning = check_writable(value, name, options.format, lost_digits(options));
    if (!warning.empty())
        report(warning);
    return Output(value, options.format);
}

// The order matters: merged members are added first, so that both sorts cover them too. The
// --sort-by prototype comes last, so its order prevails over the one from sort_keys.
Tree edited_tree(const std::string &input, const Options &options, json_value *proto)
{
    Tree tree = load_document(input, options.max_size);
    // Both edits work on the members of a root object. When both are asked for, the message names
    // --merge, the edit that runs first.
    if (proto || !options.merges.empty())
        require_object_root(*tree, display_name(input),
                            options.merges.empty() ? "--sort-by" : "--merge");
    for (const std::string &other : options.merges)
        merge_into(*tree, other, options.max_size);
    if (options.sort_keys)
        sort_keys(tree.get());
    if (proto)
        json_object_sort(tree.get(), proto);
    return tree;
}

void deliver(const std::string &input, const Output &output, const Options &options)
{
    std::string warning;
    if (options.in_place)
        warning = write_file(input, output);
    else if (options.output_given && options.output != "-")
        warning = write_file(options.output, output);
    else
        write_standard_output(output);
    if (!warning.empty())
        report(warning);
}

/* Rewriting a device or a FIFO would replace it with a regular file, and
 * writing through a descriptor would write over the text being read. */
void require_replaceable_file(const std::string &input)
{
    if (!is_replaceable_file(input))
        throw Failure(input + ": -i rewrites only regular files");
}

/* Runs one step for one input; false after reporting its failure. */
template <typename Step>
bool attempt(const std::string &input, Step step)
{
    // A Failure already starts with the name of the file at fault, while the other exceptions get
    // the input's name added here. Whatever the step held in local objects has been released by
    // the time the message is printed. Other exception types pass through to the caller.
    try {
        step();
        return true;
    } catch (const Failure &failure) {
        report(failure.what());
    } catch (const OutputTooLarge &too_large) {
        report(display_name(input) + ": " + too_large.what());
    } catch (const std::bad_alloc &) {
        report(display_name(input) + ": out of memory");
    } catch (const std::length_error &) {
        report(display_name(input) + ": out of memory");
    }
    return false;
}

int format_inputs(const Options &options)
{
    Tree proto;
    if (options.sort_by_given && !attempt(options.sort_by, [&] {
            proto = load_document(options.sort_by, options.max_size);
            require_object_root(*proto, display_name(options.sort_by), "--sort-by");
        }))
        return 1;
    int status = 0;
    /* Each input stands alone: one that fails leaves the others' output. */
    for (const std::string &input : options.inputs) {
        if (!attempt(input, [&] {
                if (options.in_place)
                    require_replaceable_file(input);
                Tree tree = edited_tree(input, options, proto.get());
                deliver(input, json_text(tree.get(), display_name(input), options), options);
            }))
            status = 1;
    }
    return status;
}

/* The value --get names in tree; throws Failure naming the path unless
 * there is one. */
json_value *found_value(Tree &tree, const std::string &name, const std::string &path)
{
    if (is_pointer(path)) {
        std::string miss;
        json_value *value = find_pointed(tree.get(), path, miss);
        if (!value)
            throw Failure(name + ": no value at '" + path + "': " + miss);
        return value;
    }
    require_object_root(*tree, name, "--get NAME");
    json_value *member = find_member(tree.get(), path);
    if (!member)
        throw Failure(name + ": no member '" + path + "'");
    return member;
}

int print_member(const Options &options)
{
    const std::string &input = options.inputs.front();
    bool found = attempt(input, [&] {
        std::string name = display_name(input);
        Tree tree = load_document(input, options.max_size);
        if (options.sort_keys)
            sort_keys(tree.get());
        json_value *member = found_value(tree, name, options.get_path);
        deliver(input,
                prints_as_lines(*member) ? Output::lines(*member)
                                         : json_text(member, name, options),
                options);
    });
    return found ? 0 : 1;
}

/* Help and version fail too when their text cannot be written. */
int print_text(const std::string &text)
{
    try {
        write_standard_output(Output(text));
        return 0;
    } catch (const Failure &failure) {
        report(failure.what());
    } catch (const OutputTooLarge &too_large) {
        report(std::string("<stdout>: ") + too_large.what());
    }
    return 1;
}

int run(const Options &options)
{
    switch (options.action) {
    case Action::help:
        return print_text(help_text());
    case Action::version:
        return print_text(std::string("jsonfmt (vandrel) ") + VANDREL_VERSION + "\n");
    case Action::format:
        break;
    }
    return options.get_given ? print_member(options) : format_inputs(options);
}

} // namespace

} // namespace jsonfmt

int main(int argc, char **argv)
{
    jsonfmt::Options options;
    try {
        options = jsonfmt::parse_options(argc, argv);
    } catch (const jsonfmt::UsageError &error) {
        std::fprintf(stderr, "jsonfmt: %s\n%s", error.what(), jsonfmt::usage_line());
        // Wrong usage exits with 2, apart from the 1 that stands for a failed input or output.
        return 2;
    }
    // Set up before run, because in-place and file output happen in there and a signal may arrive
    // at any moment of it.
    jsonfmt::remove_temporary_on_signals();
    return jsonfmt::run(options);
}
