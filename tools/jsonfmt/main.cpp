/* jsonfmt: reformats, sorts, merges and queries JSON files with vandrel. */
#include "document.h"
#include "lookup.h"
#include "options.h"
#include "output.h"
#include "writable.h"

#include "JsonData.h"
#include "json-builder.h"
#include "vandrel-version.h"

#include <cstdio>
#include <new>

namespace jsonfmt {

namespace {

void report(const std::string &message)
{
    std::fprintf(stderr, "jsonfmt: %s\n", message.c_str());
}

/* Moves the members of other's root object to the end of root. */
void merge_into(json_value &root, const std::string &other_input)
{
    Tree other = load_document(other_input);
    require_object_root(*other, display_name(other_input), "--merge");
    if (!json_object_merge(&root, other.get()))
        throw std::bad_alloc();
    other.release(); /* its record is gone, its members are root's now */
}

std::string edited_text(const std::string &input, const Options &options, json_value *proto)
{
    Tree tree = load_document(input);
    if (proto || !options.merges.empty())
        require_object_root(*tree, display_name(input),
                            options.merges.empty() ? "--sort-by" : "--merge");
    for (const std::string &other : options.merges)
        merge_into(*tree, other);
    if (proto)
        json_object_sort(tree.get(), proto);
    std::string warning = check_writable(tree.get(), display_name(input));
    if (!warning.empty())
        report(warning);
    return format_text(tree.get(), options.format);
}

void deliver(const std::string &input, const std::string &text, const Options &options)
{
    if (options.in_place)
        replace_file(input, text);
    else if (!options.output.empty() && options.output != "-")
        replace_file(options.output, text);
    else
        write_standard_output(text);
}

/* Runs one step for one input; false after reporting its failure. */
template <typename Step>
bool attempt(const std::string &input, Step step)
{
    try {
        step();
        return true;
    } catch (const Failure &failure) {
        report(failure.what());
    } catch (const std::bad_alloc &) {
        report(display_name(input) + ": out of memory");
    }
    return false;
}

int format_inputs(const Options &options)
{
    Tree proto;
    if (!options.sort_by.empty() && !attempt(options.sort_by, [&] {
            proto = load_document(options.sort_by);
            require_object_root(*proto, display_name(options.sort_by), "--sort-by");
        }))
        return 1;
    int status = 0;
    /* Each input stands alone: one that fails leaves the others' output. */
    for (const std::string &input : options.inputs) {
        if (!attempt(input, [&] { deliver(input, edited_text(input, options, proto.get()), options); }))
            status = 1;
    }
    return status;
}

int print_member(const Options &options)
{
    const std::string &input = options.inputs.front();
    bool found = attempt(input, [&] {
        Tree tree = load_document(input);
        require_object_root(*tree, display_name(input), "--get");
        JsonData root;
        root.Parse(tree.get());
        tree.reset();
        std::string text = look_up(root, options.get_path, display_name(input), options.format);
        deliver(input, text, options);
    });
    return found ? 0 : 1;
}

int run(const Options &options)
{
    switch (options.action) {
    case Action::help: std::fputs(help_text(), stdout); return 0;
    case Action::version: std::printf("jsonfmt (vandrel) %s\n", VANDREL_VERSION); return 0;
    case Action::format: break;
    }
    return options.get_path.empty() ? format_inputs(options) : print_member(options);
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
        return 2;
    }
    return jsonfmt::run(options);
}
