/* Allocation-failure sweep of the loaders: the first, second, ... heap call
 * fails, json-parser's own calls included, until a load goes through. Each
 * run ends in 0, in -1 with one loader message and the record as it was, or
 * in std::bad_alloc from the tables; never a signal, never a leak. */
#include "JsonData.h"
#include "heap-hooks.h"
#include "log-capture.h"
#include "record-text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>

namespace {

// Every kind of member, nested, so that json-parser builds a tree of some depth.
const std::string document =
    R"({"s":"text","i":7,"d":1.5,"t":true,"n":null,"o":{"x":{"y":[1,2]}},"e":{},)"
    R"("a":["p","q"],"l":[{"k":"v"},{"m":[{"z":0}]}],"z":[]})";
const char filling[] = R"({"keep":1,"o":{"w":1}})";
const char filledText[] = "{i:keep=1 o:o={i:w=1}}";

bool isLoaderMessage(const std::string &format)
{
    for (const char *known :
         {"deny Unable to open %s\n", "deny  Memory error: unable to allocate %d bytes",
          "deny  Unable to read content of %s file_size:%d", "[%s-%s-%d],value is NULL./n"}) {
        if (format == known)
            return true;
    }
    return false;
}

enum class Outcome { loaded, refused, thrown };

/* One load into a filled record with heap call failAt failing; returns the
 * outcome and how many heap calls the load made. */
Outcome loadFailingAt(long failAt, const std::function<int32_t(JsonData &)> &load, long &calls)
{
    JsonData record;
    EXPECT_EQ(record.parseJsonContents(filling, sizeof filling - 1), 0);
    Outcome outcome;
    int32_t result = 0;
    heap_hooks_arm(failAt);
    try {
        result = load(record);
        outcome = result == 0 ? Outcome::loaded : Outcome::refused;
    } catch (const std::bad_alloc &) {
        outcome = Outcome::thrown;
    }
    calls = heap_hooks_disarm();
    std::vector<LoggedLine> errors = takeErrorLines();
    if (outcome == Outcome::refused) {
        EXPECT_EQ(result, -1) << "call " << failAt;
        EXPECT_EQ(recordText(&record), filledText) << "call " << failAt;
        EXPECT_EQ(errors.size(), 1u) << "call " << failAt;
        if (!errors.empty()) {
            EXPECT_TRUE(isLoaderMessage(errors[0].format))
                << "call " << failAt << ": " << errors[0].text;
        }
    } else if (outcome == Outcome::loaded) {
        EXPECT_TRUE(errors.empty()) << "call " << failAt;
    }
    return outcome;
}

/* Fails each heap call in turn; the last run makes fewer calls than the one
 * it was told to fail, and loads. */
void sweep(const std::function<int32_t(JsonData &)> &load)
{
    long refused = 0;
    for (long failAt = 1;; ++failAt) {
        const long blocksBefore = heap_live_blocks();
        long calls = 0;
        Outcome outcome = loadFailingAt(failAt, load, calls);
        EXPECT_EQ(heap_live_blocks(), blocksBefore) << "call " << failAt << " leaked";
        refused += outcome == Outcome::refused;
        if (calls < failAt) {
            EXPECT_EQ(outcome, Outcome::loaded);
            break;
        }
        ASSERT_LT(failAt, 100000) << "the load never ran out of heap calls to fail";
    }
    EXPECT_GT(refused, 0) << "no failure reached the parse";
}

TEST(LoadAllocationFailure, ContentsFailCleanlyAtEveryHeapCall)
{
    sweep([](JsonData &record) {
        return record.parseJsonContents(document.data(), static_cast<uint32_t>(document.size()));
    });
}

TEST(LoadAllocationFailure, FileFailsCleanlyAtEveryHeapCall)
{
    const std::string path = testing::TempDir() + "vandrel-sweep.json";
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(document.data(), 1, document.size(), file);
    std::fclose(file);
    sweep([&path](JsonData &record) { return record.parseJsonFile(path.c_str()); });
    std::remove(path.c_str());
}

TEST(RecordRelease, AllocatesNothing)
{
    // Deleting a record must work when the heap has nothing left to give.
    auto *root = new JsonData;
    ASSERT_EQ(root->parseJsonContents(document.data(), static_cast<uint32_t>(document.size())), 0);
    JsonData *tip = root;
    for (int i = 0; i < 1000; ++i) {
        auto *next = new JsonData;
        tip->AddArray("chain", new std::vector<JsonData *>{new JsonData, next, nullptr});
        tip = next;
    }
    heap_hooks_arm(1);
    delete root;
    EXPECT_EQ(heap_hooks_disarm(), 0);
}

} // namespace
