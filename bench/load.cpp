#include "load.h"

#include "corpus.h"

#include "JsonData.h"

#include <benchmark/benchmark.h>
#include <json/json.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>

namespace bench {

namespace {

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

/* What parseJsonContents adds for json-parser's sake, at most: a terminated
 * copy of the text in a block of its own. */
void copyTerminated(const std::string &text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = '\0';
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
}

struct Reader {
    const char *name;
    void (*load)(const std::string &text);
};

/* The floor: json-parser on the plain heap, its tree released value by value. */
const Reader readers[] = {
    {"json_parse", loadJsonParser},
    {"jsoncpp", loadJsoncpp},
    {"nlohmann", loadNlohmann},
    {"terminated_copy", copyTerminated},
};

void runLoad(benchmark::State &state, const std::string &text, void (*load)(const std::string &))
{
    for (auto _ : state) {
        load(text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

/* Each load needs a fresh record (a second load into the same one files
 * nothing new). Releasing it is timed only where asked: it is no part of
 * parseJsonContents, but the peers' figures hold their trees' release. */
void runJsonDataLoad(benchmark::State &state, const std::string &text, bool timeRelease)
{
    const auto length = static_cast<uint32_t>(text.size());
    for (auto _ : state) {
        auto *record = new JsonData;
        int32_t result = record->parseJsonContents(text.data(), length);
        benchmark::DoNotOptimize(result);
        if (!timeRelease) {
            state.PauseTiming();
        }
        delete record;
        if (!timeRelease) {
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

} // namespace

void registerLoads()
{
    for (const char *documentName : recordDocuments) {
        const Document &document = corpusDocument(documentName);
        const std::string *text = &document.text;
        const std::string prefix = std::string("load/") + documentName + "/JsonData_";
        benchmark::RegisterBenchmark(
            (prefix + "parseJsonContents").c_str(),
            [text](benchmark::State &state) { runJsonDataLoad(state, *text, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(
            (prefix + "parseJsonContents+delete").c_str(),
            [text](benchmark::State &state) { runJsonDataLoad(state, *text, true); })
            ->Unit(benchmark::kMicrosecond);
        for (const Reader &reader : readers) {
            const std::string name = std::string("load/") + documentName + "/" + reader.name;
            auto load = reader.load;
            benchmark::RegisterBenchmark(name.c_str(), [text, load](benchmark::State &state) {
                runLoad(state, *text, load);
            })->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace bench
