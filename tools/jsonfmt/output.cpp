#include "output.h"

#include "document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace jsonfmt {

namespace {

/* Any byte but NUL: the serializer writes nothing after its terminating NUL. */
const char untouched_byte = '\x7f';

/* Strings may hold NUL bytes, so the text ends at the last NUL written,
 * not the first; the measure may also exceed the text. */
size_t text_length(const std::vector<char> &buffer)
{
    size_t end = buffer.size();
    while (end > 0 && buffer[end - 1] != '\0')
        --end;
    return end > 0 ? end - 1 : 0;
}

const char *line_break(json_text_format format)
{
    bool crlf = format.layout == json_layout_indented && (format.format_bits & json_fmt_crlf_breaks);
    return crlf ? "\r\n" : "\n";
}

std::string resolved_target(const std::string &path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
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

bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

/* Fills the open temporary file; false with errno set on failure. */
bool fill_temporary(int fd, const std::string &text, const FileIdentity &identity)
{
    /* Fails unless privileged or already the owner; the file is then ours. */
    if (identity.existed) {
        int ignored = fchown(fd, identity.owner, identity.group);
        (void)ignored;
    }
    if (!write_all(fd, text) || fchmod(fd, identity.mode) != 0 || fsync(fd) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    return close(fd) == 0;
}

} // namespace

std::string format_text(json_value *root, json_text_format format)
{
    size_t measure = json_measure_ex(root, format);
    if (measure == SIZE_MAX)
        throw std::bad_alloc();
    std::vector<char> buffer(measure, untouched_byte);
    json_serialize_ex(buffer.data(), root, format);
    std::string text(buffer.data(), text_length(buffer));
    text += line_break(format);
    return text;
}

void write_standard_output(const std::string &text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        throw Failure(std::string("<stdout>: ") + std::strerror(errno));
}

void replace_file(const std::string &path, const std::string &text)
{
    std::string target = resolved_target(path);
    FileIdentity identity = identity_of(target);
    std::string temporary = folder_of(target) + "/." + base_of(target) + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        throw Failure(path + ": cannot create a temporary file beside it: " + std::strerror(errno));
    if (!fill_temporary(fd, text, identity) || rename(temporary.c_str(), target.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        throw Failure(path + ": " + std::strerror(error));
    }
}

} // namespace jsonfmt
