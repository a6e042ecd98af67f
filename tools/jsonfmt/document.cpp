#include "document.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jsonfmt {

namespace {

struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

Failure system_failure(const std::string &name, int error)
{
    return Failure(name + ": " + std::strerror(error));
}

std::string read_stream(std::FILE *stream, const std::string &name)
{
    std::string bytes;
    char block[65536];
    size_t count;
    while ((count = std::fread(block, 1, sizeof block, stream)) > 0)
        bytes.append(block, count);
    if (std::ferror(stream))
        throw system_failure(name, errno);
    return bytes;
}

} // namespace

std::string display_name(const std::string &input)
{
    return input == "-" ? "<stdin>" : input;
}

std::string read_input(const std::string &input)
{
    if (input == "-")
        return read_stream(stdin, display_name(input));
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(input.c_str(), "rb"));
    if (!file)
        throw system_failure(input, errno);
    return read_stream(file.get(), input);
}

Tree parse_document(const std::string &name, const std::string &bytes)
{
    if (bytes.empty())
        throw Failure(name + ": empty input");
    json_settings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.value_extra = json_builder_extra;
    char error[json_error_max] = "";
    Tree tree(json_parse_ex(&settings, bytes.data(), bytes.size(), error));
    if (!tree)
        throw Failure(name + ": " + error);
    return tree;
}

Tree load_document(const std::string &input)
{
    return parse_document(display_name(input), read_input(input));
}

void require_object_root(const json_value &root, const std::string &name, const char *what)
{
    if (root.type != json_object)
        throw Failure(name + ": " + what + " needs an object at the root");
}

} // namespace jsonfmt
