/*
 * Turns an input name into a JSON tree that can be edited and written. load_document joins the two
 * halves: read_input fetches the bytes under a size limit, and parse_document scans them, parses
 * them and puts the scanned numbers into the finished tree. Problems found on the way are thrown
 * as Failure, with the input's display name in front.
 */
#include "document.h"

#include "scan.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace jsonfmt {

namespace {

const char byte_order_mark[] = "\xef\xbb\xbf";

struct FileClose {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

Failure system_failure(const std::string &name, int error)
{
    return Failure(name + ": " + std::strerror(error));
}

Failure too_large(const std::string &name, size_t max_size)
{
    return Failure(name + ": larger than the limit of " + std::to_string(max_size) +
                   " bytes (see --max-size)");
}

/* Reads at most max_size bytes and one more, which tells that there are too
 * many: a stream such as /dev/zero never ends. */
std::string read_stream(std::FILE *stream, const std::string &name, size_t max_size,
                        size_t expected_size)
{
    std::string bytes;
    bytes.reserve(expected_size);
    char block[65536];
    for (;;) {
        // One more than may still be added. With a limit of 10 and 8 bytes read, room is 3:
        // getting 3 means too long, getting 2 fills the limit exactly. The size never passes
        // max_size, so the subtraction cannot wrap.
        size_t room = max_size - bytes.size() + 1;
        size_t count = std::fread(block, 1, room < sizeof block ? room : sizeof block, stream);
        if (count == 0)
            break;
        if (count > max_size - bytes.size())
            throw too_large(name, max_size);
        bytes.append(block, count);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells them apart.
    if (std::ferror(stream))
        throw system_failure(name, errno);
    return bytes;
}

/* The size of a regular file, 0 for other files; one too large is refused
 * from its size, before any reading. */
size_t checked_size(std::FILE *file, const std::string &name, size_t max_size)
{
    struct stat status;
    // 0 only means that nothing is reserved ahead; read_stream still enforces the limit.
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    if (static_cast<unsigned long long>(status.st_size) > max_size)
        throw too_large(name, max_size);
    return static_cast<size_t>(status.st_size);
}

} // namespace

std::string display_name(const std::string &input)
{
    return input == "-" ? "<stdin>" : input;
}

std::string read_input(const std::string &input, size_t max_size)
{
    // stdin is not put in a FileClose owner, so it stays open.
    if (input == "-")
        return read_stream(stdin, display_name(input), max_size, 0);
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(input.c_str(), "rb"));
    if (!file)
        throw system_failure(input, errno);
    size_t expected_size = checked_size(file.get(), input, max_size);
    return read_stream(file.get(), input, max_size, expected_size);
}

Tree parse_document(const std::string &name, std::string bytes)
{
    /* RFC 8259 lets a parser ignore one; positions count from after it, as
     * editors show them. */
    if (bytes.compare(0, std::strlen(byte_order_mark), byte_order_mark) == 0)
        bytes.erase(0, std::strlen(byte_order_mark));
    // Checked after the mark is removed, so a file holding nothing else counts as empty too.
    if (bytes.empty())
        throw Failure(name + ": empty input");
    std::vector<ExactNumber> numbers = scan_document(name, bytes);
    json_settings settings;
    std::memset(&settings, 0, sizeof settings);
    // Makes room in each value for json-builder's own data, which json_builder_free relies on when
    // the Tree is released.
    settings.value_extra = json_builder_extra;
    char error[json_error_max] = "";
    // Owned from here on, so an exception from put_numbers still frees the tree.
    Tree tree(json_parse_ex(&settings, bytes.data(), bytes.size(), error));
    if (!tree)
        throw Failure(name + ": " + error);
    put_numbers(tree.get(), numbers);
    return tree;
}

Tree load_document(const std::string &input, size_t max_size)
{
    return parse_document(display_name(input), read_input(input, max_size));
}

void require_object_root(const json_value &root, const std::string &name, const char *what)
{
    if (root.type != json_object)
        throw Failure(name + ": " + what + " needs an object at the root");
}

} // namespace jsonfmt
