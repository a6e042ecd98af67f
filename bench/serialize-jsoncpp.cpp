/* jsoncpp: Json::writeString with a StreamWriterBuilder per layout. */
#include "serialize.h"

#include <json/json.h>

#include <memory>

namespace bench {

namespace {

std::shared_ptr<Json::Value> parseWhole(const std::string &text)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    auto tree = std::make_shared<Json::Value>();
    std::string errors;
    try {
        if (reader->parse(text.data(), text.data() + text.size(), tree.get(), &errors)) {
            return tree;
        }
    } catch (const std::exception &) {
        // Its nesting limit throws.
    }
    return nullptr;
}

void registerLayout(const Document &document, std::shared_ptr<Json::Value> tree, Layout layout,
                    const char *indentation)
{
    if (!timesLayout(document, layout)) {
        return;
    }
    auto builder = std::make_shared<Json::StreamWriterBuilder>();
    (*builder)["indentation"] = indentation;
    // UTF-8 as it stands, as every other writer here leaves it.
    (*builder)["emitUTF8"] = true;
    registerSerialize(document, layout, "jsoncpp_writeString",
                      [tree, builder] { return Json::writeString(*builder, *tree).size(); });
}

} // namespace

void registerJsoncppWriters(const Document &document)
{
    std::shared_ptr<Json::Value> tree = parseWhole(document.text);
    if (!tree) {
        peerRefuses("jsoncpp", document);
        return;
    }
    registerLayout(document, tree, Layout::indented, "   ");
    registerLayout(document, tree, Layout::compact, "");
}

} // namespace bench
