/* Ours: measure, allocate, write and free, as a caller does for each text;
 * measure and write into one buffer kept across calls; json_serialize_alloc
 * and free; json_serialize_to appending to one buffer kept across calls.
 * On the documents with doubles, the first and the third also with exact
 * doubles, beside RapidJSON, which writes shortest round-trip doubles too.
 * With a baseline loaded, its writers run the same rows under names of their
 * own, in the same run. */
#include "baseline.h"
#include "our-writers.h"
#include "ours.h"
#include "serialize.h"

#include <cstdio>
#include <map>
#include <memory>
#include <utility>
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

bool timesExactDoubles(const Document &document)
{
    return document.name == "canada" || document.name == "twitter" ||
           document.name == "citm_catalog";
}

/* A library's rows for one document and layout. */
struct OurRows {
    const OurLibrary &library;
    const Document &document;
    Layout layout;
    json_value *tree;

    void add(const char *suffix, WriteOnce writeOnce) const
    {
        registerSerialize(document, layout, library.rowPrefix + suffix, std::move(writeOnce));
    }
};

void registerExactWriters(const OurRows &rows, json_text_format format)
{
    format.format_bits |= json_fmt_exact_doubles;
    const OurLibrary *library = &rows.library;
    json_value *tree = rows.tree;
    const size_t textLength = ourTextLength(*library, tree, format);
    rows.add("_exact", [library, tree, format, textLength] {
        return measureAllocateWrite(*library, tree, format, textLength);
    });
    if (library->serializeAlloc) {
        rows.add("_exact_alloc",
                 [library, tree, format] { return serializeAlloc(*library, tree, format); });
    }
}

void registerOnePassWriters(const OurRows &rows, json_text_format format)
{
    const OurLibrary *library = &rows.library;
    json_value *tree = rows.tree;
    if (library->serializeAlloc) {
        rows.add("_alloc",
                 [library, tree, format] { return serializeAlloc(*library, tree, format); });
    }
    if (library->serializeTo) {
        auto text = std::make_shared<ReusedText>();
        rows.add("_to", [library, tree, format, text] {
            return serializeTo(*library, tree, format, *text);
        });
    }
}

void registerLayoutWriters(const OurRows &rows, json_text_format format)
{
    const OurLibrary *library = &rows.library;
    json_value *tree = rows.tree;
    const size_t textLength = ourTextLength(*library, tree, format);
    // A fast writer of wrong text would win every race.
    if (!readsBack(*library, tree, format)) {
        std::fprintf(stderr, "vandrel-bench: %s %s text of %s does not parse back\n",
                     library->rowPrefix.c_str(), layoutName(rows.layout),
                     rows.document.name.c_str());
    }
    rows.add("", [library, tree, format, textLength] {
        return measureAllocateWrite(*library, tree, format, textLength);
    });
    auto buffer = std::make_shared<std::vector<json_char>>(library->measure(tree, format));
    rows.add("_reused", [library, tree, format, buffer, textLength] {
        return measureWriteReused(*library, tree, format, *buffer, textLength);
    });
    registerOnePassWriters(rows, format);
    if (timesExactDoubles(rows.document)) {
        registerExactWriters(rows, format);
    }
}

void registerLibraryWriters(const OurLibrary &library, const Document &document)
{
    json_value *tree = libraryTree(library, document);
    if (!tree) {
        peerRefuses("json-parser", document);
        return;
    }
    for (const OurLayout &our : ourLayouts) {
        if (timesLayout(document, our.layout)) {
            registerLayoutWriters({library, document, our.layout, tree}, our.format);
        }
    }
}

using TreeHeld = std::unique_ptr<json_value, void (*)(json_value *)>;

json_value *parseWithExtra(size_t builderExtra, const std::string &text)
{
    json_settings settings = {};
    settings.value_extra = builderExtra;
    char error[json_error_max];
    return json_parse_ex(&settings, text.data(), text.size(), error);
}

/* Two libraries of the same extension write the same trees: where a tree
 * sits in memory moves a write's time by a few per cent. */
const OurLibrary &treeOwner(const OurLibrary &library)
{
    const OurLibrary &today = todayLibrary();
    return library.builderExtra == today.builderExtra ? today : library;
}

} // namespace

json_value *libraryTree(const OurLibrary &library, const Document &document)
{
    static std::map<std::pair<const OurLibrary *, std::string>, TreeHeld> trees;
    const OurLibrary &owner = treeOwner(library);
    const auto key = std::make_pair(&owner, document.name);
    auto found = trees.find(key);
    if (found == trees.end()) {
        TreeHeld tree(parseWithExtra(owner.builderExtra, document.text), owner.release);
        found = trees.emplace(key, std::move(tree)).first;
    }
    return found->second.get();
}

json_value *ourTree(const Document &document)
{
    return libraryTree(todayLibrary(), document);
}

size_t ourTextLength(const OurLibrary &library, json_value *tree, json_text_format format)
{
    // The text may hold NUL bytes of its own; its last byte never is one.
    std::vector<json_char> buffer(library.measure(tree, format), 0);
    library.serialize(buffer.data(), tree, format);
    size_t length = buffer.size();
    while (length > 0 && buffer[length - 1] == 0) {
        --length;
    }
    return length;
}

bool readsBack(const OurLibrary &library, json_value *tree, json_text_format format)
{
    std::vector<json_char> buffer(library.measure(tree, format), 0);
    library.serialize(buffer.data(), tree, format);
    json_value *copy = json_parse(buffer.data(), ourTextLength(library, tree, format));
    json_value_free(copy);
    return copy != nullptr;
}

void registerOurWriters(const Document &document)
{
    registerLibraryWriters(todayLibrary(), document);
    if (const OurLibrary *baseline = baselineLibrary()) {
        registerLibraryWriters(*baseline, document);
    }
}

} // namespace bench
