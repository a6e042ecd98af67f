/* The record itself: adds, look-ups, first-wins and ownership. */
#include "JsonData.h"
#include "record-text.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A miss is told apart by type: a text gives "" and not null, a number gives -1, and the three
// pointer look-ups give null.
TEST(RecordLookup, AbsentNamesGiveTheDefaults)
{
    JsonData record;
    const char *text = record.GetString("missing");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(record.GetInt("missing"), -1);
    EXPECT_EQ(record.GetObject("missing"), nullptr);
    EXPECT_EQ(record.GetArray("missing"), nullptr);
    EXPECT_EQ(record.GetArrayObject("missing"), nullptr);
}

// The empty name is filled in every table first, so a look-up that treated null as "" would find
// these values and fail the test.
TEST(RecordLookup, NullNameIsAbsent)
{
    JsonData record;
    record.AddString("", "empty name");
    record.AddInt("", 1);
    record.AddObject("", new JsonData);
    record.AddArray("", std::vector<std::string>{"x"});
    record.AddArray("", new std::vector<JsonData *>);
    const char *text = record.GetString(nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(record.GetInt(nullptr), -1);
    EXPECT_EQ(record.GetObject(nullptr), nullptr);
    EXPECT_EQ(record.GetArray(nullptr), nullptr);
    EXPECT_EQ(record.GetArrayObject(nullptr), nullptr);
}

TEST(RecordLookup, StoredValuesReadBack)
{
    JsonData record;
    record.AddString("name", "sensor");
    record.AddInt("port", 8080);
    // A stored -1 reads back exactly like a miss, so GetInt alone cannot show whether the name
    // exists.
    record.AddInt("stored-minus-one", -1);
    record.AddArray("tags", std::vector<std::string>{"a", "b"});
    record.AddArray("none", std::vector<std::string>{});
    EXPECT_STREQ(record.GetString("name"), "sensor");
    EXPECT_EQ(record.GetInt("port"), 8080);
    EXPECT_EQ(record.GetInt("stored-minus-one"), -1);
    ASSERT_NE(record.GetArray("tags"), nullptr);
    EXPECT_EQ(*record.GetArray("tags"), (std::vector<std::string>{"a", "b"}));
    // Presence and content are separate here: a stored empty list gives a pointer to an empty
    // vector, while an absent name gives null.
    ASSERT_NE(record.GetArray("none"), nullptr) << "an empty text list is stored";
    EXPECT_TRUE(record.GetArray("none")->empty());
}

// The push goes through the returned pointer and must show up in the record's text, which a
// returned copy would not do.
TEST(RecordLookup, ResultsPointIntoTheRecord)
{
    JsonData record;
    record.AddArray("tags", std::vector<std::string>{"a"});
    record.GetArray("tags")->push_back("b");
    EXPECT_EQ(recordText(&record), "{a:tags=[a,b]}");
    // The name is still absent here, so this is the text of a miss; adding the name afterwards
    // must neither change nor free it.
    const char *before = record.GetString("name");
    record.AddString("name", "x");
    EXPECT_STREQ(before, "") << "the empty text of a miss stays valid";
}

// The same name goes into three tables. Each keeps its own first value, so k is 1 as a number,
// "first" as a text and [x] as a list, and none of them pushes out another.
TEST(RecordAdd, FirstValueWinsPerTable)
{
    JsonData record;
    record.AddInt("k", 1);
    record.AddInt("k", 2);
    record.AddString("k", "first");
    record.AddString("k", "second");
    record.AddArray("k", std::vector<std::string>{"x"});
    record.AddArray("k", std::vector<std::string>{"y"});
    EXPECT_EQ(record.GetInt("k"), 1);
    EXPECT_STREQ(record.GetString("k"), "first");
    EXPECT_EQ(recordText(&record), "{s:k=first i:k=1 a:k=[x]}");
}

TEST(RecordAdd, CopiesTheCallersTexts)
{
    JsonData record;
    std::string name = "name";
    std::string value = "value";
    std::vector<std::string> texts{"a"};
    record.AddString(name, value);
    record.AddArray(name, texts);
    // Changing the originals after the adds shows that the record holds its own copies of the
    // name, the text and the list.
    name[0] = 'X';
    value[0] = 'X';
    texts[0] = "X";
    EXPECT_EQ(recordText(&record), "{s:name=value a:name=[a]}");
}

// The byte 0xc3 sorts after 'a' (0x61) only when bytes compare as unsigned; as a signed char it is
// -61 and would come first.
TEST(RecordAdd, NamesAreBytesInUnsignedOrder)
{
    using namespace std::string_literals;
    JsonData record;
    record.AddInt("\xc3\xa9", 3);
    record.AddInt("ab", 2);
    record.AddInt("a", 1);
    // The s suffix keeps the NUL inside the name, which is three bytes long. Without it the name
    // would end after "a" and be refused as a duplicate.
    record.AddInt("a\0b"s, 4);
    EXPECT_EQ(recordText(&record), "{i:a=1 i:a\0b=4 i:ab=2 i:\xc3\xa9=3}"s);
    EXPECT_EQ(record.GetInt("a"), 1) << "look-ups end at the first NUL byte";
}

TEST(RecordOwnership, RefusedRecordsStayTheCallers)
{
    JsonData record;
    auto *kept = new JsonData;
    kept->AddInt("which", 1);
    record.AddObject("o", kept);
    // The unique_ptr remains the owner because the name "o" is taken. An accepted record, such as
    // kept, belongs to the table and must not be deleted by the test.
    std::unique_ptr<JsonData> refused(new JsonData);
    record.AddObject("o", refused.get());
    EXPECT_EQ(record.GetObject("o"), kept);

    auto *keptList = new std::vector<JsonData *>{new JsonData};
    record.AddArray("l", keptList);
    std::unique_ptr<std::vector<JsonData *>> refusedList(new std::vector<JsonData *>);
    record.AddArray("l", refusedList.get());
    EXPECT_EQ(record.GetArrayObject("l"), keptList);
    // The refused record and list are released by their unique_ptr; a double
    // release or a leak shows under the sanitizers.
}

TEST(RecordOwnership, NullPointersAreStoredAndSkipped)
{
    JsonData record;
    // A null counts as a stored value: it takes the name, so the record offered next is refused
    // and stays with its unique_ptr.
    record.AddObject("o", nullptr);
    std::unique_ptr<JsonData> refused(new JsonData);
    record.AddObject("o", refused.get()); // the name holds null already
    // AddArray takes text lists by value and record lists by pointer; the cast states which of the
    // two is meant.
    record.AddArray("l", static_cast<std::vector<JsonData *> *>(nullptr));
    record.AddArray("m", new std::vector<JsonData *>{nullptr, new JsonData, nullptr});
    EXPECT_EQ(recordText(&record), "{o:o=null l:l=null l:m=[null,{},null]}");
}

// Ownership runs four levels down: root holds nested, nested holds the list, the list holds
// element and an empty record, and element holds inner. The single delete at the end has to
// release them all, together with the vector itself.
TEST(RecordOwnership, DeletingTheRootReleasesTheWholeTree)
{
    auto *root = new JsonData;
    auto *nested = new JsonData;
    auto *element = new JsonData;
    element->AddObject("inner", new JsonData);
    nested->AddArray("list", new std::vector<JsonData *>{element, new JsonData});
    nested->AddString("text", "a text long enough to live on the heap");
    root->AddObject("nested", nested);
    EXPECT_EQ(recordText(root), "{o:nested={s:text=a text long enough to live on the heap "
                                "l:list=[{o:inner={}},{}]}}");
    delete root;
}

} // namespace
