/* vandrel-write-faults OUT.json: minor page faults per write of our
 * writers, each writer and layout in a child process of its own that writes
 * the same text again and again, as a program sending it would.
 *
 * Faults follow glibc's mmap threshold, which rises each time a large block
 * is freed: in the benchmark binary, whatever ran before a row (reading a
 * document, a peer's tree, another row) sets it, and the row's faults with
 * it. Here the heap's history is the document's text, read into one block
 * of its size, and its tree; each child starts from that. */
#include "corpus.h"
#include "our-writers.h"
#include "result-file.h"

#include "json-builder.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes before counting, so that a writer's first text (its buffers grown
// once, its blocks first taken) is left out; then the writes counted.
const int warmUpWrites = 2;
const int countedWrites = 10;

struct NamedLayout {
    const char *name;
    json_text_format format;
};

const NamedLayout layouts[] = {
    {"indented", {json_layout_indented, 0, 3}},
    {"one-line", {json_layout_one_line, 0, 3}},
    {"compact", {json_layout_compact, 0, 0}},
};

/* What a writer keeps from one text to the next. */
struct Kept {
    std::vector<json_char> buffer;
    bench::ReusedText text;
};

void measureAllocateWrite(json_value *tree, json_text_format format, Kept &)
{
    bench::measureAllocateWrite(bench::todayLibrary(), tree, format, 0);
}

void measureWriteReused(json_value *tree, json_text_format format, Kept &kept)
{
    bench::measureWriteReused(bench::todayLibrary(), tree, format, kept.buffer, 0);
}

void serializeAlloc(json_value *tree, json_text_format format, Kept &)
{
    bench::serializeAlloc(bench::todayLibrary(), tree, format);
}

void serializeTo(json_value *tree, json_text_format format, Kept &kept)
{
    bench::serializeTo(bench::todayLibrary(), tree, format, kept.text);
}

struct Writer {
    const char *name;
    void (*write)(json_value *tree, json_text_format format, Kept &kept);
};

/* The benchmark's names for the same writers. */
const Writer writers[] = {
    {"ours", measureAllocateWrite},
    {"ours_reused", measureWriteReused},
    {"ours_alloc", serializeAlloc},
    {"ours_to", serializeTo},
};

long minorFaults()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Text {
    char *bytes;
    size_t size;
};

/* The file's bytes in one block of their size, kept until exit. */
Text readInOneBlock(const std::string &path)
{
    const int file = open(path.c_str(), O_RDONLY);
    struct stat status = {};
    if (file < 0 || fstat(file, &status) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
    Text text = {nullptr, static_cast<size_t>(status.st_size)};
    text.bytes = static_cast<char *>(std::malloc(text.size));
    size_t done = 0;
    while (done < text.size) {
        const ssize_t got = read(file, text.bytes + done, text.size - done);
        if (got <= 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
        done += static_cast<size_t>(got);
    }
    close(file);
    return text;
}

json_value *parseDocument(const std::string &path)
{
    const Text text = readInOneBlock(path);
    json_settings settings = {};
    settings.value_extra = json_builder_extra;
    char error[json_error_max];
    return json_parse_ex(&settings, text.bytes, text.size, error);
}

/* Runs in the child: faults per counted write, on its standard output. */
void countWrites(const Writer &writer, json_value *tree, json_text_format format, int out)
{
    Kept kept;
    for (int i = 0; i < warmUpWrites; ++i) {
        writer.write(tree, format, kept);
    }
    const long before = minorFaults();
    for (int i = 0; i < countedWrites; ++i) {
        writer.write(tree, format, kept);
    }
    const double perWrite = static_cast<double>(minorFaults() - before) / countedWrites;
    dprintf(out, "%.1f", perWrite);
}

/* Faults per write of the writer in a child forked from this heap; negative
 * when the child fails. */
double faultsPerWrite(const Writer &writer, json_value *tree, json_text_format format)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return -1;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        countWrites(writer, tree, format, channel[1]);
        _exit(0);
    }
    close(channel[1]);
    char answer[64] = {};
    const ssize_t got = child > 0 ? read(channel[0], answer, sizeof answer - 1) : -1;
    close(channel[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || got <= 0) {
        return -1;
    }
    return std::strtod(answer, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    FILE *out = bench::openResultFile(argc, argv);
    if (!out) {
        return 2;
    }
    const char *separator = "{";
    for (const bench::Document &document : bench::corpusEntries()) {
        json_value *tree = parseDocument(bench::corpusPath(document.name));
        for (const NamedLayout &layout : layouts) {
            if (!tree || (document.compactOnly && std::strcmp(layout.name, "compact") != 0)) {
                continue;
            }
            for (const Writer &writer : writers) {
                std::fprintf(out, "%s\n \"serialize/%s/%s/%s\": %.1f", separator,
                             document.name.c_str(), layout.name, writer.name,
                             faultsPerWrite(writer, tree, layout.format));
                separator = ",";
            }
        }
    }
    std::fprintf(out, "\n}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
