/* The benchmark documents, read once from bench/corpus or $VANDREL_CORPUS. */
#ifndef VANDREL_BENCH_CORPUS_H
#define VANDREL_BENCH_CORPUS_H

#include <string>
#include <vector>

namespace bench {

struct Document {
    std::string name; /* file name without ".json" */
    std::string text;
    /* Only the compact layout is timed: the other layouts of 100,000 levels
     * measure indentation, not the writer. */
    bool compactOnly;
};

/* Every corpus document, loaded on first use from $VANDREL_CORPUS or else
 * the source tree's bench/corpus; exits with a message when one is missing.
 * $VANDREL_BENCH_DOCUMENT names the only one to load, for counting one
 * benchmark's instructions. */
const std::vector<Document> &corpus();

/* The corpus documents' names and layouts, their texts left empty. */
std::vector<Document> corpusEntries();

/* Whether every document is loaded (no $VANDREL_BENCH_DOCUMENT). */
bool wholeCorpus();

/* The documents whose root is an object, which JsonData requires. */
extern const char *const recordDocuments[3];

/* The file the corpus document of that name is read from. */
std::string corpusPath(const std::string &name);

/* The corpus document of that name; exits with a message when absent. */
const Document &corpusDocument(const std::string &name);

} // namespace bench

#endif
