// Parsed trees as callers who edit them make them, and their release.
#ifndef VANDREL_TEST_SUPPORT_TREES_H
#define VANDREL_TEST_SUPPORT_TREES_H

#include "json-builder.h"

#include <memory>
#include <string>

namespace test_support {

// A tree parsed with room for the builder extension, so that it can be
// edited and written; null on a parse error.
json_value *parse_with_extension(const std::string &text);

struct TreeRelease {
    void operator()(json_value *value) const { json_builder_free(value); }
};
using Tree = std::unique_ptr<json_value, TreeRelease>;

} // namespace test_support

#endif
