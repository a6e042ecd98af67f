/* Ours: measure, allocate, write and free, as a caller does for each text;
 * measure and write into one buffer kept across calls; json_serialize_alloc
 * and free; json_serialize_to appending to one buffer kept across calls.
 * On the documents with doubles, the first and the third also with exact
 * doubles, beside RapidJSON, which writes shortest round-trip doubles too. */
#include "ours.h"
#include "serialize.h"
#include "trees.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace bench {

namespace {

struct OurLayout {
    Layout layout;
    json_text_format format;
};

const OurLayout ourLayouts[] = {
    {Layout::indented, {json_layout_indented, 0, 3}},
    {Layout::oneLine, {json_layout_one_line, 0, 3}},
    {Layout::compact, {json_layout_compact, 0, 0}},
};

size_t measureAllocateWrite(json_value *tree, json_text_format format, size_t textLength)
{
    const size_t size = json_measure_ex(tree, format);
    auto *buffer = static_cast<json_char *>(std::malloc(size));
    json_serialize_ex(buffer, tree, format);
    std::free(buffer);
    return textLength;
}

size_t measureWriteReused(json_value *tree, json_text_format format, std::vector<json_char> &buffer,
                          size_t textLength)
{
    const size_t size = json_measure_ex(tree, format);
    if (size > buffer.size()) {
        buffer.resize(size);
    }
    json_serialize_ex(buffer.data(), tree, format);
    return textLength;
}

size_t serializeAlloc(json_value *tree, json_text_format format)
{
    size_t length = 0;
    json_char *text = json_serialize_alloc(tree, format, &length);
    std::free(text);
    return length;
}

// Appends each piece, as a caller sending the text on would copy it once.
struct ReusedText {
    std::vector<json_char> bytes;
    size_t length = 0;
};

int appendPiece(void *context, const json_char *bytes, size_t length)
{
    ReusedText &text = *static_cast<ReusedText *>(context);
    if (text.length + length > text.bytes.size()) {
        text.bytes.resize(text.length + length);
    }
    std::memcpy(text.bytes.data() + text.length, bytes, length);
    text.length += length;
    return 0;
}

size_t serializeTo(json_value *tree, json_text_format format, ReusedText &text)
{
    text.length = 0;
    json_serialize_to(tree, format, appendPiece, &text);
    return text.length;
}

bool timesExactDoubles(const Document &document)
{
    return document.name == "canada" || document.name == "twitter" ||
           document.name == "citm_catalog";
}

void registerExactWriters(const Document &document, Layout layout, json_value *tree,
                          json_text_format format)
{
    format.format_bits |= json_fmt_exact_doubles;
    const size_t textLength = ourTextLength(tree, format);
    registerSerialize(document, layout, "ours_exact", [tree, format, textLength] {
        return measureAllocateWrite(tree, format, textLength);
    });
    registerSerialize(document, layout, "ours_exact_alloc",
                      [tree, format] { return serializeAlloc(tree, format); });
}

} // namespace

json_value *ourTree(const Document &document)
{
    static std::map<std::string, test_support::Tree> trees;
    auto found = trees.find(document.name);
    if (found == trees.end()) {
        found =
            trees.emplace(document.name, test_support::parse_with_extension(document.text)).first;
    }
    return found->second.get();
}

size_t ourTextLength(json_value *tree, json_text_format format)
{
    // The text may hold NUL bytes of its own; its last byte never is one.
    std::vector<json_char> buffer(json_measure_ex(tree, format), 0);
    json_serialize_ex(buffer.data(), tree, format);
    size_t length = buffer.size();
    while (length > 0 && buffer[length - 1] == 0) {
        --length;
    }
    return length;
}

bool readsBack(json_value *tree, json_text_format format)
{
    std::vector<json_char> buffer(json_measure_ex(tree, format), 0);
    json_serialize_ex(buffer.data(), tree, format);
    json_value *copy = json_parse(buffer.data(), ourTextLength(tree, format));
    json_value_free(copy);
    return copy != nullptr;
}

void registerOurWriters(const Document &document)
{
    json_value *tree = ourTree(document);
    if (!tree) {
        peerRefuses("json-parser", document);
        return;
    }
    for (const OurLayout &our : ourLayouts) {
        if (!timesLayout(document, our.layout)) {
            continue;
        }
        const json_text_format format = our.format;
        const size_t textLength = ourTextLength(tree, format);
        // A fast writer of wrong text would win every race.
        if (!readsBack(tree, format)) {
            std::fprintf(stderr, "vandrel-bench: our %s text of %s does not parse back\n",
                         layoutName(our.layout), document.name.c_str());
        }
        registerSerialize(document, our.layout, "ours", [tree, format, textLength] {
            return measureAllocateWrite(tree, format, textLength);
        });
        auto buffer = std::make_shared<std::vector<json_char>>(json_measure_ex(tree, format));
        registerSerialize(document, our.layout, "ours_reused", [tree, format, buffer, textLength] {
            return measureWriteReused(tree, format, *buffer, textLength);
        });
        registerSerialize(document, our.layout, "ours_alloc",
                          [tree, format] { return serializeAlloc(tree, format); });
        auto text = std::make_shared<ReusedText>();
        registerSerialize(document, our.layout, "ours_to",
                          [tree, format, text] { return serializeTo(tree, format, *text); });
        if (timesExactDoubles(document)) {
            registerExactWriters(document, our.layout, tree, format);
        }
    }
}

} // namespace bench
