#include "load.h"

#include "corpus.h"

#include "JsonData.h"

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace bench {

namespace {

/* The documents whose root is an object, which JsonData requires. */
const char *const loadedDocuments[] = {"twitter", "citm_catalog", "canada"};

void loadJsonData(const std::string &text)
{
    JsonData record;
    int32_t result = record.parseJsonContents(text.data(), static_cast<uint32_t>(text.size()));
    benchmark::DoNotOptimize(result);
}

void loadJsonParser(const std::string &text)
{
    json_value *tree = json_parse(text.data(), text.size());
    benchmark::DoNotOptimize(tree);
    json_value_free(tree);
}

void loadJsoncpp(const std::string &text)
{
    static const Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value tree;
    bool parsed = reader->parse(text.data(), text.data() + text.size(), &tree, nullptr);
    benchmark::DoNotOptimize(parsed);
}

void loadNlohmann(const std::string &text)
{
    nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(tree);
}

struct Reader {
    const char *name;
    void (*load)(const std::string &text);
};

const Reader readers[] = {
    {"JsonData_parseJsonContents", loadJsonData},
    {"json_parse", loadJsonParser},
    {"jsoncpp", loadJsoncpp},
    {"nlohmann", loadNlohmann},
};

void runLoad(benchmark::State &state, const std::string &text, void (*load)(const std::string &))
{
    for (auto _ : state) {
        load(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

void registerLoads()
{
    for (const char *documentName : loadedDocuments) {
        const Document &document = corpusDocument(documentName);
        for (const Reader &reader : readers) {
            const std::string name = std::string("load/") + documentName + "/" + reader.name;
            const std::string *text = &document.text;
            auto load = reader.load;
            benchmark::RegisterBenchmark(name.c_str(), [text, load](benchmark::State &state) {
                runLoad(state, *text, load);
            })->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace bench
