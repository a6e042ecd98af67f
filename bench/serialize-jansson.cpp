/* jansson: json_dumps, and json_dumpb's two passes (size, then text). */
#include "serialize.h"

#include <jansson.h>

#include <cstdlib>
#include <memory>

namespace bench {

namespace {

struct JanssonLayout {
    Layout layout;
    size_t flags;
};

const JanssonLayout janssonLayouts[] = {
    {Layout::indented, JSON_INDENT(3)},
    {Layout::oneLine, 0},
    {Layout::compact, JSON_COMPACT},
};

size_t dumpTwoPasses(const json_t *tree, size_t flags)
{
    const size_t size = json_dumpb(tree, nullptr, 0, flags);
    auto *buffer = static_cast<char *>(std::malloc(size));
    const size_t written = json_dumpb(tree, buffer, size, flags);
    std::free(buffer);
    return written;
}

size_t dumpAndFree(const json_t *tree, size_t flags, size_t length)
{
    std::free(json_dumps(tree, flags));
    return length;
}

} // namespace

void registerJanssonWriters(const Document &document)
{
    json_error_t error;
    std::shared_ptr<json_t> tree(json_loadb(document.text.data(), document.text.size(), 0, &error),
                                 json_decref);
    if (!tree) {
        peerRefuses("jansson", document);
        return;
    }
    for (const JanssonLayout &jansson : janssonLayouts) {
        if (!timesLayout(document, jansson.layout)) {
            continue;
        }
        const size_t flags = jansson.flags;
        const size_t length = json_dumpb(tree.get(), nullptr, 0, flags);
        registerSerialize(document, jansson.layout, "jansson_dumps",
                          [tree, flags, length] { return dumpAndFree(tree.get(), flags, length); });
        registerSerialize(document, jansson.layout, "jansson_dumpb",
                          [tree, flags] { return dumpTwoPasses(tree.get(), flags); });
    }
}

} // namespace bench
