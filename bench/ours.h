/* Our trees of the corpus documents, parsed once with the builder extension. */
#ifndef VANDREL_BENCH_OURS_H
#define VANDREL_BENCH_OURS_H

#include "corpus.h"

#include "json-builder.h"

#include <cstddef>

namespace bench {

/* The document parsed with json_parse_ex and value_extra = json_builder_extra,
 * kept for the whole run; null when json-parser refuses it. */
json_value *ourTree(const Document &document);

/* Exact bytes of the text json_serialize_ex writes, terminator excluded. */
size_t ourTextLength(json_value *tree, json_text_format format);

/* Whether json-parser reads the text back. */
bool readsBack(json_value *tree, json_text_format format);

} // namespace bench

#endif
