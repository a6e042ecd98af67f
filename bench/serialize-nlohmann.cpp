/* nlohmann-json: dump() and dump(3), each a new std::string. */
#include "serialize.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace bench {

void registerNlohmannWriters(const Document &document)
{
    auto tree =
        std::make_shared<nlohmann::json>(nlohmann::json::parse(document.text, nullptr, false));
    if (tree->is_discarded()) {
        peerRefuses("nlohmann-json", document);
        return;
    }
    if (timesLayout(document, Layout::indented)) {
        registerSerialize(document, Layout::indented, "nlohmann_dump(3)",
                          [tree] { return tree->dump(3).size(); });
    }
    registerSerialize(document, Layout::compact, "nlohmann_dump()",
                      [tree] { return tree->dump().size(); });
}

} // namespace bench
