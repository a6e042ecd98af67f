#include "output.h"

#include "document.h"
#include "temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace jsonfmt {

namespace {

bool is_digit_text(const char *text)
{
    for (const char *c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return *text != '\0';
}

const char *line_break(json_text_format format)
{
    bool crlf =
        format.layout == json_layout_indented && (format.format_bits & json_fmt_crlf_breaks);
    return crlf ? "\r\n" : "\n";
}

/* Links are followed by hand, so that a dangling one gives the file to
 * create rather than the link to replace. */
const int max_link_hops = 40;

std::string folder_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/* Names of the process's own descriptors: the links behind them lead to the
 * open file, which must be written through the descriptor, not replaced. */
struct DescriptorName {
    const char *name;
    bool numbered; /* the descriptor's number follows the name */
    int fd;
};
const DescriptorName descriptor_names[] = {
    {"/dev/stdin", false, STDIN_FILENO},   {"/dev/stdout", false, STDOUT_FILENO},
    {"/dev/stderr", false, STDERR_FILENO}, {"/dev/fd/", true, -1},
    {"/proc/self/fd/", true, -1},          {"/proc/thread-self/fd/", true, -1},
};

/* The number written after a descriptor folder, or -1. */
int descriptor_number(const char *text)
{
    if (!is_digit_text(text))
        return -1;
    errno = 0;
    char *end = nullptr;
    long number = std::strtol(text, &end, 10);
    return *end == '\0' && errno == 0 && number <= INT_MAX ? static_cast<int>(number) : -1;
}

/* The descriptor path stands for, or -1 when it names a file. */
int descriptor_named(const std::string &path)
{
    for (const DescriptorName &entry : descriptor_names) {
        if (!entry.numbered && path == entry.name)
            return entry.fd;
        size_t length = std::strlen(entry.name);
        if (entry.numbered && path.compare(0, length, entry.name) == 0)
            return descriptor_number(path.c_str() + length);
    }
    return -1;
}

/* The name at the end of path's chain of symbolic links, or the first name
 * on it that stands for a descriptor. */
std::string link_target(const std::string &path)
{
    std::string current = path;
    for (int hop = 0; hop < max_link_hops; ++hop) {
        struct stat status;
        if (descriptor_named(current) >= 0 || lstat(current.c_str(), &status) != 0 ||
            !S_ISLNK(status.st_mode))
            return current;
        char link[PATH_MAX];
        ssize_t length = readlink(current.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) == sizeof link)
            return current;
        std::string next(link, static_cast<size_t>(length));
        current = next[0] == '/' ? next : folder_of(current) + "/" + next;
    }
    throw Failure(path + ": " + std::strerror(ELOOP));
}

/* What the replaced file had, for the one that takes its place. */
struct FileIdentity {
    mode_t mode;
    bool existed;
    uid_t owner;
    gid_t group;
};

FileIdentity identity_of(const std::string &target)
{
    struct stat status;
    if (stat(target.c_str(), &status) == 0)
        return {static_cast<mode_t>(status.st_mode & 07777), true, status.st_uid, status.st_gid};
    mode_t mask = umask(0);
    umask(mask);
    return {static_cast<mode_t>(0666 & ~mask), false, 0, 0};
}

bool write_all(int fd, const char *bytes, size_t length)
{
    size_t done = 0;
    while (done < length) {
        ssize_t written = write(fd, bytes + done, length - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

int write_piece(void *fd, const json_char *bytes, size_t length)
{
    return write_all(*static_cast<int *>(fd), bytes, length) ? 0 : -1;
}

std::string owner_warning(const std::string &path, const FileIdentity &identity, int error)
{
    return path + ": warning: the file could not keep its owner " + std::to_string(identity.owner) +
           ":" + std::to_string(identity.group) + " (" + std::strerror(error) +
           "); it now belongs to " + std::to_string(geteuid()) + ":" + std::to_string(getegid());
}

/* Fills the temporary file and gives it the identity of the file it
 * replaces; false with errno set on failure. */
bool fill_temporary(TemporaryFile &file, const Output &output, const FileIdentity &identity,
                    int &owner_error)
{
    /* Fails unless privileged or already the owner; the file is then ours. */
    if (identity.existed && fchown(file.fd(), identity.owner, identity.group) != 0)
        owner_error = errno;
    return output.write_to(file.fd()) && fchmod(file.fd(), identity.mode) == 0 &&
           fsync(file.fd()) == 0 && file.close_file();
}

/* Root may use the blocks kept back for it. */
size_t free_bytes(const struct statvfs &file_system)
{
    unsigned long long blocks = geteuid() == 0 ? file_system.f_bfree : file_system.f_bavail;
    unsigned long long bytes = blocks * file_system.f_frsize;
    return bytes < SIZE_MAX ? static_cast<size_t>(bytes) : SIZE_MAX;
}

/* Bytes a new file in folder may take; SIZE_MAX when that cannot be told. */
size_t room_in(const std::string &folder)
{
    struct statvfs file_system;
    return statvfs(folder.c_str(), &file_system) == 0 ? free_bytes(file_system) : SIZE_MAX;
}

/* A text the file system cannot hold would fill it, starving everything
 * else on the device, before the write fails. The replaced file's blocks
 * are freed only after the rename, so they do not count. */
void require_room(size_t room, const std::string &where, const Output &output)
{
    size_t length = output.length_bound();
    if (length == SIZE_MAX)
        throw OutputTooLarge();
    if (length > room)
        throw OutputTooLarge(" (" + std::to_string(length) + " bytes; " + std::to_string(room) +
                             " free in " + where + ")");
}

/* Bytes a write to fd may add; SIZE_MAX when it is no regular file. */
size_t room_behind(int fd)
{
    struct stat status;
    struct statvfs file_system;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || fstatvfs(fd, &file_system) != 0)
        return SIZE_MAX;
    return free_bytes(file_system);
}

std::string replace_file(const std::string &path, const std::string &target, const Output &output)
{
    require_room(room_in(folder_of(target)), folder_of(target), output);
    FileIdentity identity = identity_of(target);
    TemporaryFile file(folder_of(target), base_of(target), path);
    int owner_error = 0;
    if (!fill_temporary(file, output, identity, owner_error) || !file.rename_to(target))
        throw Failure(path + ": " + std::strerror(errno));
    return owner_error ? owner_warning(path, identity, owner_error) : "";
}

/* Pipes, terminals and files opened by whoever started us, appending or
 * not, and devices. */
void write_descriptor(int fd, const std::string &name, const Output &output)
{
    require_room(room_behind(fd), name, output);
    if (!output.write_to(fd))
        throw Failure(name + ": " + std::strerror(errno));
}

/* Devices, FIFOs and sockets take the text as it comes. */
void write_directly(const std::string &path, const std::string &target, const Output &output)
{
    int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw Failure(path + ": " + std::strerror(errno));
    try {
        write_descriptor(fd, path, output);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0)
        throw Failure(path + ": " + std::strerror(errno));
}

/* A text is its own one line. */
unsigned int line_count(const json_value &texts)
{
    return texts.type == json_string ? 1 : texts.u.array.length;
}

const json_value &line_at(const json_value &texts, unsigned int index)
{
    return texts.type == json_string ? texts : *texts.u.array.values[index];
}

} // namespace

Output Output::lines(const json_value &texts)
{
    Output output("");
    output.lines_ = &texts;
    return output;
}

void write_standard_output(const Output &output)
{
    write_descriptor(STDOUT_FILENO, "<stdout>", output);
}

bool Output::write_to(int fd) const
{
    if (lines_ != nullptr) {
        for (unsigned int i = 0; i < line_count(*lines_); ++i) {
            const json_value &text = line_at(*lines_, i);
            if (!write_all(fd, text.u.string.ptr, text.u.string.length) || !write_all(fd, "\n", 1))
                return false;
        }
        return true;
    }
    if (root_ == nullptr)
        return write_all(fd, text_.data(), text_.size());
    const char *end_of_text = line_break(format_);
    return json_serialize_to(root_, format_, write_piece, &fd) == 0 &&
           write_all(fd, end_of_text, std::strlen(end_of_text));
}

size_t Output::length_bound() const
{
    if (lines_ != nullptr) {
        size_t length = 0;
        for (unsigned int i = 0; i < line_count(*lines_); ++i)
            length += line_at(*lines_, i).u.string.length + 1;
        return length;
    }
    if (root_ == nullptr)
        return text_.size();
    size_t measure = json_measure_ex(root_, format_);
    return measure == SIZE_MAX ? SIZE_MAX : measure - 1 + std::strlen(line_break(format_));
}

bool is_replaceable_file(const std::string &path)
{
    std::string target = link_target(path);
    struct stat status;
    return descriptor_named(target) < 0 && stat(target.c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

std::string write_file(const std::string &path, const Output &output)
{
    std::string target = link_target(path);
    int fd = descriptor_named(target);
    if (fd >= 0) {
        write_descriptor(fd, path, output);
        return "";
    }
    struct stat status;
    if (stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        write_directly(path, target, output);
        return "";
    }
    return replace_file(path, target, output);
}

} // namespace jsonfmt
