// Different records and trees on different threads at once: the library
// holds no lock and no mutable global, so each thread's work must come out
// as it would alone. Run under ThreadSanitizer (the tsan preset), a shared
// write anywhere in a load, an edit or a write is reported.
#include "JsonData.h"
#include "json-builder.h"
#include "trees.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using test_support::Tree;

// Four threads each repeat the same round a hundred times, loading records and then building and
// writing trees, and hand their faults back to the main thread, which does the asserting. Both
// numbers also fix how often each failure must be logged: 4 * 100 = 400 times, so a round has to
// provoke each failure exactly once.
constexpr int thread_count = 4;
constexpr int rounds = 100;

const std::string device_path = VANDREL_TEST_DATA "/device.json";
const std::string broken_path = VANDREL_TEST_DATA "/broken.json";
const char *const array_root = "[1, 2]";

// Each load failure logs one of these through the logging library.
const char *const parse_failure = "value is NULL";
const char *const root_failure = "Root of the document is not an object";

// What one thread's work came to; empty when all of it held.
using Faults = std::vector<std::string>;

// Notes the fault and lets the round go on, so later checks still run. The text of what is built
// even when the check holds.
void expect(Faults &faults, bool holds, const std::string &what)
{
    if (!holds)
        faults.push_back(what);
}

void load_records(int thread, Faults &faults)
{
    JsonData device;
    expect(faults, device.parseJsonFile(device_path.c_str()) == 0, "device.json did not load");
    expect(faults, std::string(device.GetString("name")) == "sensor", "device.json lost its name");
    JsonData *network = device.GetObject("network");
    expect(faults, network != nullptr && network->GetInt("mask") == 24,
           "device.json lost its network");

    JsonData own;
    const std::string text = "{\"thread\": " + std::to_string(thread) + ", \"tags\": [\"t\"]}";
    expect(faults, own.parseJsonContents(text.c_str(), static_cast<uint32_t>(text.size())) == 0,
           "a thread's text did not load");
    expect(faults, own.GetInt("thread") == thread, "a thread read another thread's record");

    // One record takes both refusals, and each must log its message once: a further failing load
    // here would upset the counts at the end of the test.
    JsonData refused;
    expect(faults, refused.parseJsonFile(broken_path.c_str()) == -1, "broken.json loaded");
    expect(faults,
           refused.parseJsonContents(array_root, static_cast<uint32_t>(std::strlen(array_root))) ==
               -1,
           "an array root loaded");
}

// The parsed document merged with a built object, sorted after a prototype.
json_value *edited_tree(int thread)
{
    json_value *tree = test_support::parse_with_extension(
        R"({"zeta": [1.5, "a\nb", true], "alpha": {"k": null}, "mid": -7})");
    json_value *built = json_object_new(2);
    json_object_push(built, "omega", json_integer_new(thread));
    json_object_push(built, "beta", json_string_new("built"));
    // A successful merge takes built over, so only the failing path frees it.
    if (tree == nullptr || json_object_merge(tree, built) == nullptr) {
        json_builder_free(built);
        return tree;
    }
    // Only the names and their order matter in the prototype. The merged members stand as zeta,
    // alpha, mid, omega, beta; those it names move to the front in its order, and the rest follow
    // as they were: mid, omega, alpha, zeta, beta.
    Tree proto(test_support::parse_with_extension(R"({"mid": 0, "omega": 0, "alpha": 0})"));
    json_object_sort(tree, proto.get());
    return tree;
}

std::string expected_text(int thread)
{
    return "{\n  \"mid\": -7,\n  \"omega\": " + std::to_string(thread) +
           ",\n  \"alpha\": {\n    \"k\": null\n  },\n  \"zeta\": [\n    1.5,\n    \"a\\nb\",\n"
           "    true\n  ],\n  \"beta\": \"built\"\n}";
}

// Returning 0 tells the writer to go on; another value would stop it and become its result.
int append(void *context, const json_char *bytes, size_t length)
{
    static_cast<std::string *>(context)->append(bytes, length);
    return 0;
}

void write_trees(int thread, Faults &faults)
{
    Tree tree(edited_tree(thread));
    const json_text_format format{json_layout_indented, 0, 2};
    const std::string expected = expected_text(thread);

    // The measure has room for the final NUL but can exceed the text: a lone 1.5 measures 6 and
    // takes 4 with its NUL. The buffer is therefore compared as a C string, not by its size.
    std::vector<json_char> buffer(json_measure_ex(tree.get(), format));
    json_serialize_ex(buffer.data(), tree.get(), format);
    expect(faults, buffer.data() == expected,
           "json_serialize_ex wrote " + std::string(buffer.data()));

    size_t length = 0;
    json_char *block = json_serialize_alloc(tree.get(), format, &length);
    expect(faults, block != nullptr && std::string(block, length) == expected,
           "json_serialize_alloc's text differs");
    // The block belongs to the caller and comes from malloc.
    std::free(block);

    std::string streamed;
    expect(faults,
           json_serialize_to(tree.get(), format, append, &streamed) == 0 && streamed == expected,
           "json_serialize_to's text differs");
}

// Each thread waits on its own copy of the future, so none starts its rounds before the others can
// run too.
Faults work(int thread, std::shared_future<void> start)
{
    Faults faults;
    start.wait();
    for (int round = 0; round < rounds; ++round) {
        load_records(thread, faults);
        write_trees(thread, faults);
    }
    return faults;
}

// What the process writes to stderr until end(): the stand-in logging
// library writes there, and so does ThreadSanitizer, whose reports end()
// passes on.
class StderrCapture {
public:
    // Redirects the descriptor rather than the stream, so writes that bypass stdio are caught as
    // well. Text already buffered is flushed first, to keep it out of the capture.
    StderrCapture() : file_(std::tmpfile())
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        end();
        std::fclose(file_);
    }
    // Only the first call restores stderr and reads the file; later ones, the destructor's among
    // them, return the same text. The flush must come before dup2, or buffered messages would miss
    // the file.
    std::string end()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
            captured_ = read_all();
            std::fputs(captured_.c_str(), stderr);
        }
        return captured_;
    }

private:
    std::string read_all()
    {
        // The redirected descriptor shares its offset with file_, which the writes have left at
        // their end.
        std::rewind(file_);
        std::ostringstream text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text.put(static_cast<char>(c));
        return text.str();
    }

    std::FILE *file_;
    int saved_ = -1;
    std::string captured_;
};

size_t occurrences(const std::string &text, const std::string &piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST(Threads, LoadsEditsAndWritesOfTheirOwnGoOnAtOnce)
{
    StderrCapture log;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<Faults>> results;
    // Without launch::async the work might be deferred and run one thread after another inside
    // get().
    for (int thread = 0; thread < thread_count; ++thread)
        results.push_back(std::async(std::launch::async, work, thread, start));
    go.set_value();
    for (int thread = 0; thread < thread_count; ++thread) {
        const Faults faults = results[static_cast<size_t>(thread)].get();
        // The message is evaluated only on failure, so front() never meets an empty list.
        EXPECT_TRUE(faults.empty()) << "thread " << thread << ": " << faults.size()
                                    << " faults, the first: " << faults.front();
    }
    // Every get() has returned by now, so no thread can still be logging.
    const std::string logged = log.end();
    EXPECT_EQ(occurrences(logged, parse_failure), size_t{thread_count * rounds});
    EXPECT_EQ(occurrences(logged, root_failure), size_t{thread_count * rounds});
}

} // namespace
