/* json-c: json_object_to_json_string_length, which writes into a buffer the
 * object keeps between calls. */
#include "serialize.h"

// Only the prefixed path: json-c's own folder holds a json.h of its own.
#include <json-c/json.h>

#include <memory>

namespace bench {

namespace {

struct JsonCLayout {
    Layout layout;
    int flags;
    const char *writer;
};

// Slashes left unescaped, as the other writers leave them.
const JsonCLayout jsonCLayouts[] = {
    {Layout::indented, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_NOSLASHESCAPE, "json-c_PRETTY"},
    {Layout::oneLine, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE, "json-c_SPACED"},
    {Layout::compact, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE, "json-c_PLAIN"},
};

json_object *parseWhole(const std::string &text)
{
    json_tokener *tokener = json_tokener_new();
    json_object *tree = json_tokener_parse_ex(tokener, text.data(), static_cast<int>(text.size()));
    json_tokener_free(tokener);
    return tree;
}

} // namespace

void registerJsonCWriters(const Document &document)
{
    std::shared_ptr<json_object> tree(parseWhole(document.text), json_object_put);
    if (!tree) {
        peerRefuses("json-c", document);
        return;
    }
    for (const JsonCLayout &jsonC : jsonCLayouts) {
        const int flags = jsonC.flags;
        registerSerialize(document, jsonC.layout, jsonC.writer, [tree, flags] {
            size_t length = 0;
            json_object_to_json_string_length(tree.get(), flags, &length);
            return length;
        });
    }
}

} // namespace bench
