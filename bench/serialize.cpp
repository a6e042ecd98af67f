#include "serialize.h"

#include "heap-hooks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

bool probing = false;

// Counting instructions: each benchmark runs exactly this many iterations,
// so that two runs of different counts differ by whole writes.
int64_t fixedIterations()
{
    const char *count = std::getenv("VANDREL_BENCH_ITERATIONS");
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

// The machine's other work only ever adds time: the fastest repetition is
// the one it disturbed least, beside the median.
double fastest(const std::vector<double> &times)
{
    return times.empty() ? 0.0 : *std::min_element(times.begin(), times.end());
}

void runSerialize(benchmark::State &state, const WriteOnce &writeOnce)
{
    size_t bytesWritten = 0;
    const unsigned long long allocationsBefore = heap_calls_ever();
    for (auto _ : state) {
        bytesWritten = writeOnce();
        benchmark::DoNotOptimize(bytesWritten);
    }
    const unsigned long long allocations = heap_calls_ever() - allocationsBefore;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytesWritten));
    state.counters["output_bytes"] = static_cast<double>(bytesWritten);
    state.counters["allocations"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

} // namespace

const char *layoutName(Layout layout)
{
    switch (layout) {
    case Layout::indented:
        return "indented";
    case Layout::oneLine:
        return "one-line";
    case Layout::compact:
        return "compact";
    }
    return "?";
}

bool timesLayout(const Document &document, Layout layout)
{
    return !document.compactOnly || layout == Layout::compact;
}

size_t textLength(const char *text)
{
    return text ? std::strlen(text) : 0;
}

void registerSerialize(const Document &document, Layout layout, const std::string &writer,
                       WriteOnce writeOnce)
{
    if (!timesLayout(document, layout)) {
        return;
    }
    if (probing) {
        writeOnce();
        return;
    }
    const std::string name = "serialize/" + document.name + "/" + layoutName(layout) + "/" + writer;
    auto *registered = benchmark::RegisterBenchmark(
        name.c_str(), [writeOnce](benchmark::State &state) { runSerialize(state, writeOnce); });
    registered->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);
    if (fixedIterations() > 0) {
        registered->Iterations(fixedIterations());
    }
}

void peerRefuses(const std::string &peer, const Document &document)
{
    if (probing) {
        _exit(1);
    }
    std::fprintf(stderr, "vandrel-bench: %s cannot read %s; left out\n", peer.c_str(),
                 document.name.c_str());
}

bool writersSurvive(RegisterWriters registerWriters, const Document &document)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        probing = true;
        registerWriters(document);
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace bench
