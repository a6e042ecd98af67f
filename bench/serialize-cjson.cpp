/* cJSON: its allocating printers, and its printer into a caller's buffer. */
#include "serialize.h"

#include <cjson/cJSON.h>

#include <memory>
#include <vector>

namespace bench {

namespace {

size_t printAndFree(const cJSON *tree, bool formatted, size_t length)
{
    char *text = formatted ? cJSON_Print(tree) : cJSON_PrintUnformatted(tree);
    cJSON_free(text);
    return length;
}

size_t printedLength(const cJSON *tree, bool formatted)
{
    char *text = formatted ? cJSON_Print(tree) : cJSON_PrintUnformatted(tree);
    const size_t length = textLength(text);
    cJSON_free(text);
    return length;
}

void registerLayout(const Document &document, std::shared_ptr<cJSON> tree, Layout layout,
                    bool formatted)
{
    if (!timesLayout(document, layout)) {
        return;
    }
    const size_t length = printedLength(tree.get(), formatted);
    registerSerialize(
        document, layout, formatted ? "cJSON_Print" : "cJSON_PrintUnformatted",
        [tree, formatted, length] { return printAndFree(tree.get(), formatted, length); });
    // cJSON asks for 5 bytes more than the text; a little more costs nothing.
    auto buffer = std::make_shared<std::vector<char>>(length + 64);
    registerSerialize(document, layout, "cJSON_PrintPreallocated",
                      [tree, formatted, length, buffer] {
                          cJSON_PrintPreallocated(tree.get(), buffer->data(),
                                                  static_cast<int>(buffer->size()), formatted);
                          return length;
                      });
}

} // namespace

void registerCjsonWriters(const Document &document)
{
    std::shared_ptr<cJSON> tree(cJSON_ParseWithLength(document.text.data(), document.text.size()),
                                cJSON_Delete);
    if (!tree) {
        peerRefuses("cJSON", document);
        return;
    }
    registerLayout(document, tree, Layout::indented, true);
    registerLayout(document, tree, Layout::compact, false);
}

} // namespace bench
