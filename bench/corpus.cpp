#include "corpus.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

struct Entry {
    const char *name;
    bool compactOnly;
};

const Entry entries[] = {
    {"twitter", false}, {"citm_catalog", false}, {"canada", false},
    {"strings", false}, {"ints", false},         {"deep", true},
};

std::string corpusFolder()
{
    const char *fromEnvironment = std::getenv("VANDREL_CORPUS");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : VANDREL_DEFAULT_CORPUS;
}

std::string readWhole(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "vandrel-bench: cannot read %s (set VANDREL_CORPUS)\n", path.c_str());
        std::exit(2);
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Counting one benchmark's instructions under an emulator or valgrind: the
// other documents would only slow each run down.
const char *onlyDocument()
{
    const char *name = std::getenv("VANDREL_BENCH_DOCUMENT");
    return name && *name ? name : nullptr;
}

std::vector<Document> loadCorpus()
{
    const char *only = onlyDocument();
    std::vector<Document> documents;
    for (const Entry &entry : entries) {
        if (only && std::string(only) != entry.name) {
            continue;
        }
        documents.push_back({entry.name, readWhole(corpusPath(entry.name)), entry.compactOnly});
    }
    return documents;
}

} // namespace

const char *const recordDocuments[3] = {"twitter", "citm_catalog", "canada"};

std::string corpusPath(const std::string &name)
{
    return corpusFolder() + "/" + name + ".json";
}

std::vector<Document> corpusEntries()
{
    std::vector<Document> documents;
    for (const Entry &entry : entries) {
        documents.push_back({entry.name, std::string(), entry.compactOnly});
    }
    return documents;
}

const std::vector<Document> &corpus()
{
    static const std::vector<Document> documents = loadCorpus();
    return documents;
}

bool wholeCorpus()
{
    return onlyDocument() == nullptr;
}

const Document &corpusDocument(const std::string &name)
{
    for (const Document &document : corpus()) {
        if (document.name == name) {
            return document;
        }
    }
    std::fprintf(stderr, "vandrel-bench: no corpus document %s\n", name.c_str());
    std::exit(2);
}

} // namespace bench
