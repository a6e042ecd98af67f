/* Our trees of the corpus documents, parsed once with the builder extension,
 * and the writers that make their texts: today's library, linked, or an
 * earlier commit's beside it. */
#ifndef VANDREL_BENCH_OURS_H
#define VANDREL_BENCH_OURS_H

#include "corpus.h"

#include "json-builder.h"

#include <cstddef>
#include <string>

namespace bench {

/* One build of the library's writers. The one-pass entry points are null in
 * a build that has none. */
struct OurLibrary {
    std::string rowPrefix; /* of the writers' benchmark names: "ours..." */
    size_t builderExtra;
    size_t (*measure)(json_value *value, json_text_format format);
    void (*serialize)(json_char *buffer, json_value *value, json_text_format format);
    json_char *(*serializeAlloc)(json_value *value, json_text_format format, size_t *length);
    int (*serializeTo)(json_value *value, json_text_format format, json_write_fn write,
                       void *context);
    void (*release)(json_value *value);
};

/* The library this binary links. */
const OurLibrary &todayLibrary();

/* The document parsed with json_parse_ex and the library's builder extra,
 * kept for the whole run; null when json-parser refuses it. */
json_value *libraryTree(const OurLibrary &library, const Document &document);

/* libraryTree of today's library. */
json_value *ourTree(const Document &document);

/* Exact bytes of the text the library's json_serialize_ex writes,
 * terminator excluded. */
size_t ourTextLength(const OurLibrary &library, json_value *tree, json_text_format format);

/* Whether json-parser reads the library's text back. */
bool readsBack(const OurLibrary &library, json_value *tree, json_text_format format);

} // namespace bench

#endif
