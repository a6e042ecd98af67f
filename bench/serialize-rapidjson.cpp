/* RapidJSON: Writer and PrettyWriter into one StringBuffer kept across calls. */
#include "serialize.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>

namespace bench {

namespace {

template <typename Writer>
size_t writeInto(const rapidjson::Document &tree, rapidjson::StringBuffer &text, Writer &writer)
{
    text.Clear();
    writer.Reset(text);
    tree.Accept(writer);
    return text.GetSize();
}

} // namespace

void registerRapidjsonWriters(const Document &document)
{
    auto tree = std::make_shared<rapidjson::Document>();
    tree->Parse(document.text.data(), document.text.size());
    if (tree->HasParseError()) {
        peerRefuses("RapidJSON", document);
        return;
    }
    auto text = std::make_shared<rapidjson::StringBuffer>();
    if (timesLayout(document, Layout::indented)) {
        registerSerialize(document, Layout::indented, "RapidJSON_PrettyWriter", [tree, text] {
            rapidjson::PrettyWriter<rapidjson::StringBuffer> writer;
            writer.SetIndent(' ', 3);
            return writeInto(*tree, *text, writer);
        });
    }
    registerSerialize(document, Layout::compact, "RapidJSON_Writer", [tree, text] {
        rapidjson::Writer<rapidjson::StringBuffer> writer;
        return writeInto(*tree, *text, writer);
    });
}

} // namespace bench
