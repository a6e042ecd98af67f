/* vandrel-bench: every benchmark in one binary, so that ours and the peers
 * run on the same machine in the same minute. */
#include "build-release.h"
#include "corpus.h"
#include "heap-hooks.h"
#include "load.h"
#include "ours.h"
#include "serialize.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Peer {
    const char *name;
    bench::RegisterWriters registerWriters;
};

// The armhf build has the peers Debian ships for armhf and qemu-arm runs.
const Peer peers[] = {
    {"cJSON", bench::registerCjsonWriters},
    {"RapidJSON", bench::registerRapidjsonWriters},
#ifndef VANDREL_BENCH_ARM_PEERS
    {"nlohmann-json", bench::registerNlohmannWriters},
#endif
    {"jansson", bench::registerJanssonWriters},
    {"json-c", bench::registerJsonCWriters},
#ifndef VANDREL_BENCH_ARM_PEERS
    {"jsoncpp", bench::registerJsoncppWriters},
#endif
};

const json_text_format allLayouts[] = {
    {json_layout_indented, 0, 3},
    {json_layout_one_line, 0, 3},
    {json_layout_compact, 0, 0},
};

void registerPeerWriters(const bench::Document &document)
{
    for (const Peer &peer : peers) {
        // Deep nesting may overflow a peer's stack: try it apart first.
        if (document.compactOnly && !bench::writersSurvive(peer.registerWriters, document)) {
            std::fprintf(stderr, "vandrel-bench: %s fails on %s; left out\n", peer.name,
                         document.name.c_str());
            continue;
        }
        peer.registerWriters(document);
    }
}

/* Heap allocations made by measuring and writing every document in every
 * layout into buffers allocated beforehand. */
unsigned long long allocationsOfMeasureAndWrite()
{
    unsigned long long allocations = 0;
    for (const bench::Document &document : bench::corpus()) {
        json_value *tree = bench::ourTree(document);
        for (const json_text_format &format : allLayouts) {
            if (!tree || (document.compactOnly && format.layout != json_layout_compact)) {
                continue;
            }
            std::vector<json_char> buffer(json_measure_ex(tree, format));
            const unsigned long long before = heap_calls_ever();
            const size_t size = json_measure_ex(tree, format);
            if (size <= buffer.size()) {
                json_serialize_ex(buffer.data(), tree, format);
            }
            allocations += heap_calls_ever() - before;
        }
    }
    return allocations;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const bench::Document &document : bench::corpus()) {
        bench::registerOurWriters(document);
        registerPeerWriters(document);
    }
    if (bench::wholeCorpus()) {
        bench::registerBuildRelease();
#ifndef VANDREL_BENCH_ARM_PEERS
        bench::registerLoads();
#endif
    }

    const unsigned long long allocations = allocationsOfMeasureAndWrite();
    std::printf("measure and write, every document and layout: %llu heap allocations\n",
                allocations);
    benchmark::AddCustomContext("measure_write_allocations", std::to_string(allocations));
    if (const char *baseline = std::getenv("VANDREL_BENCH_BASELINE_NAME")) {
        benchmark::AddCustomContext("baseline", baseline);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return allocations == 0 ? 0 : 1;
}
