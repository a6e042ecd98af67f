/* vandrel-load-memory OUT.json: the heap's peak while JsonData loads each
 * document whose root is an object, from memory and from its file, against
 * json_parse and json_value_free on the same text. Its own binary: the
 * counting allocator replaces malloc for the whole program. */
#include "corpus.h"
#include "result-file.h"
#include "peak-heap.h"

#include "JsonData.h"
#include "json.h"

#include <cstdio>
#include <string>

namespace {

size_t peakOfContents(const std::string &text)
{
    peak_heap_start();
    auto *record = new JsonData;
    record->parseJsonContents(text.data(), static_cast<uint32_t>(text.size()));
    delete record;
    return peak_heap_since_start();
}

size_t peakOfFile(const std::string &path)
{
    peak_heap_start();
    auto *record = new JsonData;
    record->parseJsonFile(path.c_str());
    delete record;
    return peak_heap_since_start();
}

size_t peakOfJsonParse(const std::string &text)
{
    peak_heap_start();
    json_value_free(json_parse(text.data(), text.size()));
    return peak_heap_since_start();
}

} // namespace

int main(int argc, char **argv)
{
    FILE *out = bench::openResultFile(argc, argv);
    if (!out) {
        return 2;
    }
    const char *separator = "{";
    for (const char *name : bench::recordDocuments) {
        const std::string &text = bench::corpusDocument(name).text;
        std::fprintf(out,
                     "%s\n \"%s\": {\"parseJsonContents\": %zu, \"parseJsonFile\": %zu, "
                     "\"json_parse\": %zu}",
                     separator, name, peakOfContents(text), peakOfFile(bench::corpusPath(name)),
                     peakOfJsonParse(text));
        separator = ",";
    }
    std::fprintf(out, "\n}\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
