/* Loading documents: the conversion table, the loaders' failures and their
 * exact log lines. */
#include "JsonData.h"
#include "log-capture.h"
#include "record-text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

// One row of the table: the JSON text to load and the recordText line its record must give. The
// title ends up in the test's name, so gtest needs it unique within the suite and made of letters,
// digits and underscores.
struct ConversionCase {
    const char *title;
    std::string document;
    std::string expected;
};

// gtest would otherwise print the cases' raw bytes, strings' unused buffers included.
void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.title;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

// The checks are EXPECTs, so a wrong return code still lets the record and the log be compared in
// the same run.
TEST_P(Conversion, FilesEachMemberInTheTableOfItsKind)
{
    const ConversionCase &c = GetParam();
    JsonData record;
    EXPECT_EQ(record.parseJsonContents(c.document.data(), static_cast<uint32_t>(c.document.size())),
              0);
    EXPECT_EQ(recordText(&record), c.expected);
    // Taking the lines also empties the capture, so a line logged here cannot be counted against a
    // later test.
    EXPECT_TRUE(takeErrorLines().empty());
}

// Expected texts list the tables in the order s, i, o, a, l. The first element of an array decides
// its table: a string starts a text list, an object a record list, anything else stores nothing,
// and later elements of another kind are skipped. Integers keep their low 32 bits: 4294967297 is
// 2^32 + 1 and gives 1, while 2147483648 is 2^31 and gives -2147483648. Names compete only within
// one table, so k can stand in all five at once.
const ConversionCase conversionCases[] = {
    {"Flat", R"({"name":"sensor","port":8080})", "{s:name=sensor i:port=8080}"},
    {"EmptyRoot", "{}", "{}"},
    {"NestedObject", R"({"net":{"host":"h","port":1},"top":2})",
     "{i:top=2 o:net={s:host=h i:port=1}}"},
    {"EmptyNestedObject", R"({"e":{}})", "{o:e={}}"},
    {"TextList", R"({"tags":["a","b","c"]})", "{a:tags=[a,b,c]}"},
    {"EmptyArrayStoresNothing", R"({"e":[]})", "{}"},
    {"OtherFirstElementsStoreNothing", R"({"i":[1,2],"d":[1.5],"a":[["x"]],"b":[true],"n":[null]})",
     "{}"},
    {"RecordList", R"({"l":[{"a":1},{"b":{"c":"x"},"m":[{"d":2}]}]})",
     "{l:l=[{i:a=1},{o:b={s:c=x} l:m=[{i:d=2}]}]}"},
    {"TextListSkipsOtherElements", R"({"m":["a",1,"b",null,["c"],{"d":1}]})", "{a:m=[a,b]}"},
    {"RecordListSkipsOtherElements", R"({"m":[{"a":1},2,"x",{"b":2},[{}]]})",
     "{l:m=[{i:a=1},{i:b=2}]}"},
    {"ScalarsWithoutTextKeepTheirJsonText",
     R"({"t":true,"f":false,"n":null,"d":1.5,"big":1e300,"small":-2.5e-8,"tenth":0.1,"whole":100.0})",
     "{s:big=1e+300 s:d=1.5 s:f=false s:n=null s:small=-2.5e-08 s:t=true s:tenth=0.1 s:whole=100}"},
    {"IntegersKeepTheirLow32Bits",
     R"({"wrap":4294967297,"min":2147483648,"neg":-1,"max":2147483647,"low":-2147483649})",
     "{i:low=2147483647 i:max=2147483647 i:min=-2147483648 i:neg=-1 i:wrap=1}"},
    {"NamesAndTextsEndAtNul", R"({"a\u0000b":"c\u0000d","list":["x\u0000y"]})",
     "{s:a=c a:list=[x]}"},
    {"FirstMemberOfANameWins",
     R"({"k":1,"k":2,"s":"a","s":"b","o":{"a":1},"o":{"b":2},"l":[{"a":1}],"l":[{"b":2}],"t":["x"],"t":["y"]})",
     "{s:s=a i:k=1 o:o={i:a=1} a:t=[x] l:l=[{i:a=1}]}"},
    {"FirstWinsInsideNestedRecords", R"({"o":{"a":1,"a":2},"l":[{"b":"x","b":"y"}]})",
     "{o:o={i:a=1} l:l=[{s:b=x}]}"},
    {"OneNameInEveryTable", R"({"k":1,"k":"text","k":{},"k":["x"],"k":[{}]})",
     "{s:k=text i:k=1 o:k={} a:k=[x] l:k=[{}]}"},
    {"TextsAreBytes", R"({"u":"\u00e9t\u00e9"})", "{s:u=\xc3\xa9t\xc3\xa9}"},
};

INSTANTIATE_TEST_SUITE_P(Documents, Conversion, testing::ValuesIn(conversionCases),
                         [](const testing::TestParamInfo<ConversionCase> &conversion) {
                             return conversion.param.title;
                         });

/* The parse message names the library's source file and a line of it. */
bool isParseMessage(const std::string &line)
{
    // Built on the first call and kept for the later ones. Any path may precede JsonData.cpp and
    // any positive line number matches, so moving code in that source does not break the tests.
    // The ending is a slash and an n, as the message has it, not a newline.
    static const std::regex parseMessage(
        R"(\[[^\]]*JsonData\.cpp-parseJsonContents-[1-9][0-9]*\],value is NULL\./n)");
    return std::regex_match(line, parseMessage);
}

/* Stands for the parse message where an error line is expected. */
const std::string anyParseMessage;

/* A record with some content, to show that failed loads leave it as it was. */
class FilledRecord : public testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test starts from this same content. The
    // length leaves out the array's closing NUL, and if this load fails the test body does not
    // run.
    void SetUp() override
    {
        ASSERT_EQ(record.parseJsonContents(filling, sizeof filling - 1), 0);
        // Drops whatever was logged up to here, so the one error counted later comes from the
        // test's own load.
        takeErrorLines();
    }

    // Call it once, straight after the refused load: it compares the record with the filling and
    // then takes the log lines. The count is an ASSERT because errors[0] is read next, and an
    // ASSERT needs a function that returns void.
    void expectUnchangedAfterOneError(const std::string &expected)
    {
        EXPECT_EQ(recordText(&record), "{i:keep=1 o:o={i:x=1}}");
        std::vector<LoggedLine> errors = takeErrorLines();
        ASSERT_EQ(errors.size(), 1u);
        if (expected == anyParseMessage)
            EXPECT_TRUE(isParseMessage(errors[0].text)) << errors[0].text;
        else
            EXPECT_EQ(errors[0].text, expected);
    }

    // An array and not a pointer, since SetUp takes the length of the text from its sizeof.
    static constexpr char filling[] = R"({"keep":1,"o":{"x":1}})";
    JsonData record;
};

/* Input that a loader refuses: a text or a path. */
struct RefusedCase {
    const char *title;
    std::string input;
    std::string expected; // empty: the parse message
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.title;
}

// Shared by the text and the file suites. Titles have to be unique only within one suite, so Empty
// and RootArray can appear in both.
std::string refusedCaseTitle(const testing::TestParamInfo<RefusedCase> &info)
{
    return info.param.title;
}

// FilledRecord already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RefusedText : public FilledRecord, public testing::WithParamInterface<RefusedCase> {};

// The inputs carry names or values that the filling lacks, so a loader that filed members before
// finding the fault would show in the record. TrailingGarbage is the sharpest case: its object is
// complete, yet "new" must not appear.
TEST_P(RefusedText, FailsWithOneLineAndLeavesTheRecord)
{
    const RefusedCase &c = GetParam();
    EXPECT_EQ(record.parseJsonContents(c.input.data(), static_cast<uint32_t>(c.input.size())), -1);
    expectUnchangedAfterOneError(c.expected);
}

// The number after "type:" is json-parser's json_type of the root: 2 for an array, 3 for an
// integer, 5 for a string, 7 for null. A parser that renumbered that enum would change these
// lines.
const RefusedCase refusedTexts[] = {
    {"Truncated", R"({"keep":2,"new":)", ""},
    {"Empty", "", ""},
    {"TrailingGarbage", R"({"new":1} x)", ""},
    {"RootArray", R"([{"new":1}])", "deny  Root of the document is not an object, type:2"},
    {"RootInteger", "42", "deny  Root of the document is not an object, type:3"},
    {"RootString", R"("new")", "deny  Root of the document is not an object, type:5"},
    {"RootNull", "null", "deny  Root of the document is not an object, type:7"},
};

INSTANTIATE_TEST_SUITE_P(Texts, RefusedText, testing::ValuesIn(refusedTexts), refusedCaseTitle);

// The length is not zero, so it is the null pointer itself that the loader has to refuse.
TEST_F(FilledRecord, NullTextIsRefused)
{
    EXPECT_EQ(record.parseJsonContents(nullptr, 16), -1);
    expectUnchangedAfterOneError(anyParseMessage);
}

// The null path is expected to show in the message as (null), the text glibc's printf family gives
// for a null %s argument.
TEST_F(FilledRecord, NullPathIsRefused)
{
    EXPECT_EQ(record.parseJsonFile(nullptr), -1);
    expectUnchangedAfterOneError("deny Unable to open (null)\n");
}

// Compares the format string before its arguments are filled in, because the finished text holds a
// path and a line number that may change.
TEST_F(FilledRecord, ParseMessageHasItsExactFormat)
{
    EXPECT_EQ(record.parseJsonContents("{", 1), -1);
    std::vector<LoggedLine> errors = takeErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].format, "[%s-%s-%d],value is NULL./n");
}

// Nested records are not merged: "o" is already taken, so the second document's whole {"y":2} is
// dropped and o keeps only x. Likewise keep stays 1, and only "more" is new.
TEST_F(FilledRecord, SecondDocumentAddsOnlyNewNames)
{
    const std::string second = R"({"keep":2,"more":3,"o":{"y":2}})";
    EXPECT_EQ(record.parseJsonContents(second.data(), static_cast<uint32_t>(second.size())), 0);
    EXPECT_EQ(recordText(&record), "{i:keep=1 i:more=3 o:o={i:x=1}}");
}

/* Parse takes a caller's value as it comes: null or any root but an object
 * files nothing, logs nothing and leaves the record as it was. */
TEST_F(FilledRecord, ParseOfNullOrANonObjectFilesNothing)
{
    json_value list{};
    list.type = json_array;
    json_value number{};
    number.type = json_integer;
    number.u.integer = 5;
    record.Parse(nullptr);
    record.Parse(&list);
    record.Parse(&number);
    EXPECT_EQ(recordText(&record), "{i:keep=1 o:o={i:x=1}}");
    EXPECT_TRUE(takeErrorLines().empty());
}

/* json-parser never gives a null name or text, nor a value of no type
 * (json_none, which has no table), but a caller's own tree may. */
TEST(ParseOfACallersTree, NullNamesAndTextsAreAbsent)
{
    // Braces leave every field zero, so this is a string value whose text pointer is null. The
    // whole tree lives on the stack and must not be given to json_value_free.
    json_value absent{};
    absent.type = json_string;
    json_value none{};
    none.type = json_none;
    json_value text{};
    text.type = json_string;
    text.u.string.ptr = const_cast<char *>("x");
    text.u.string.length = 1;
    json_value one{};
    one.type = json_integer;
    one.u.integer = 1;
    // The first element has the type of a string but no text: the array must still count as a text
    // list, and the absent entries around "x" must leave no gaps, giving [x].
    json_value *elements[] = {&absent, &text, &absent};
    json_value list{};
    list.type = json_array;
    list.u.array.length = 3;
    list.u.array.values = elements;
    // Each entry is name, name length and value. The first has a good value but no name, "t" has a
    // string without text and "n" a value of no type; only "k" and "a" may reach the record.
    json_object_entry members[] = {{nullptr, 0, &one},
                                   {const_cast<char *>("t"), 1, &absent},
                                   {const_cast<char *>("n"), 1, &none},
                                   {const_cast<char *>("k"), 1, &one},
                                   {const_cast<char *>("a"), 1, &list}};
    json_value object{};
    object.type = json_object;
    // Has to match the number of entries in members, as the array's length above has to match
    // elements.
    object.u.object.length = 5;
    object.u.object.values = members;
    JsonData record;
    record.Parse(&object);
    EXPECT_EQ(recordText(&record), "{i:k=1 a:a=[x]}");
}

// The first 7 bytes are exactly {"a":1}, so the garbage after them must not be seen. With 6 the
// closing brace is cut off and the load must fail, although the brace is there in memory.
TEST(ContentsLength, ExactlyLengthBytesAreRead)
{
    const char text[] = R"({"a":1}garbage)";
    JsonData whole;
    EXPECT_EQ(whole.parseJsonContents(text, 7), 0);
    EXPECT_EQ(recordText(&whole), "{i:a=1}");
    JsonData cut;
    EXPECT_EQ(cut.parseJsonContents(text, 6), -1);
    EXPECT_EQ(recordText(&cut), "{}");
    // The refused load above logged a line; taking it keeps it out of the next test's count.
    takeErrorLines();
}

/* Indentation is most of this text: its copy shrinks to what is left before
 * json-parser reads it, and the tree outgrows many blocks. */
TEST(ContentsLength, IndentedDocumentLargerThanItsFirstBlock)
{
    // Builds 5000 members with distinct names, k0 to k4999, each on an indented line of its own;
    // only the first goes without a leading comma.
    std::string text = "{";
    for (int i = 0; i < 5000; ++i)
        text += (i == 0 ? "\n        \"k" : ",\n        \"k") + std::to_string(i) +
                "\" : [ \"x\" , \"y\" ]";
    text += "\n}\n";
    JsonData record;
    ASSERT_EQ(record.parseJsonContents(text.data(), static_cast<uint32_t>(text.size())), 0);
    EXPECT_EQ(record.arrayMap.size(), 5000u);
    for (const auto &entry : record.arrayMap)
        EXPECT_EQ(entry.second, (std::vector<std::string>{"x", "y"})) << entry.first;
}

/* Objects in every place the conversion takes them from (members, record
 * lists, nested lists), each followed by later siblings, names taken twice,
 * and texts longer than a block, so that the tree spans many blocks and the
 * loaders give blocks back while they convert. */
std::string documentOfManyBlocks(const char *space)
{
    // Goes between tokens and never inside a text, so both layouts describe the same document and
    // must give equal records.
    const std::string s = space;
    const std::string longText(70000, 'w');
    std::string text = "{" + s + "\"long\":" + s + "\"" + longText + "\"";
    for (int i = 0; i < 1500; ++i) {
        const std::string n = std::to_string(i);
        // The text "s" runs from 0 to 39 characters, so the objects differ in size from one to the
        // next.
        text += "," + s + "\"o" + n + "\":" + s + "{\"s\":\"" +
                std::string(static_cast<size_t>(i % 40), 'x') + "\",\"n\":{\"deep\":{\"x\":" + n +
                "}},\"l\":[{\"a\":\"" + n + "\",\"b\":{\"c\":" + n + "}}," + s +
                "1,{\"m\":[{\"d\":" + n + "}]}],\"t\":[\"p\",\"q\"],\"after\":\"later\"}";
        // Holds for 0, 100, ... 1400, that is 15 times. The repeated name comes right after its
        // first use and must lose to it, and the long text adds another 70000 bytes.
        if (i % 100 == 0)
            text += "," + s + "\"o" + n + "\":{\"second\":1}," + s + "\"big" + n + "\":\"" +
                    longText + "\"";
    }
    return text + s + "}" + s;
}

// Gives the reference result: json-parser builds the whole tree and Parse files it in one go. The
// tree is freed before the record is turned into text, so the record must hold copies and no
// pointers into the tree.
std::string recordByParse(const std::string &text)
{
    json_value *tree = json_parse(text.data(), text.size());
    EXPECT_NE(tree, nullptr);
    JsonData record;
    record.Parse(tree);
    json_value_free(tree);
    return recordText(&record);
}

TEST(ContentsLength, DocumentOfManyBlocksLoadsAsParseFilesItsTree)
{
    for (const char *space : {"", "\n    "}) {
        const std::string text = documentOfManyBlocks(space);
        JsonData contents;
        ASSERT_EQ(contents.parseJsonContents(text.data(), static_cast<uint32_t>(text.size())), 0);
        const std::string path = testing::TempDir() + "vandrel-many-blocks.json";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the loader opens it.
        std::ofstream(path, std::ios::binary) << text;
        JsonData file;
        ASSERT_EQ(file.parseJsonFile(path.c_str()), 0);
        std::remove(path.c_str());
        const std::string expected = recordByParse(text);
        EXPECT_EQ(recordText(&contents), expected) << "space \"" << space << '"';
        EXPECT_EQ(recordText(&file), expected) << "space \"" << space << '"';
        // One for each of o0 to o1499; the 15 repeated names add none.
        EXPECT_EQ(contents.objectMap.size(), 1500u);
        // The repeated o100 holds second=1, so -1 here shows that the name is absent and the first
        // o100 was kept.
        EXPECT_EQ(contents.GetObject("o100")->GetInt("second"), -1);
    }
    EXPECT_TRUE(takeErrorLines().empty());
}

// VANDREL_TEST_DATA must be a string literal, as it is joined to the slash at compile time. An
// empty name gives the folder itself, with a trailing slash.
std::string dataPath(const char *name)
{
    return std::string(VANDREL_TEST_DATA "/") + name;
}

// The expected text mirrors device.json in the data folder; change the two together.
TEST(FileLoading, ReadsAWholeFile)
{
    JsonData record;
    EXPECT_EQ(record.parseJsonFile(dataPath("device.json").c_str()), 0);
    EXPECT_EQ(recordText(&record),
              "{s:name=sensor i:port=8080 o:network={s:host=10.0.0.2 i:mask=24} "
              "a:tags=[indoor,north] l:channels=[{i:id=1},{s:unit=C i:id=2}]}");
    EXPECT_TRUE(takeErrorLines().empty());
}

class RefusedFile : public FilledRecord, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFile, FailsWithOneLineAndLeavesTheRecord)
{
    const RefusedCase &c = GetParam();
    EXPECT_EQ(record.parseJsonFile(c.input.c_str()), -1);
    expectUnchangedAfterOneError(c.expected);
}

// RootArray expects the same line that the text loader logs for an array, so the path does not
// appear in it. An empty file counts as a read failure and is reported with its size of 0.
const RefusedCase refusedFiles[] = {
    {"Missing", dataPath("missing.json"), "deny Unable to open " + dataPath("missing.json") + "\n"},
    {"Empty", dataPath("empty.json"),
     "deny  Unable to read content of " + dataPath("empty.json") + " file_size:0"},
    {"Broken", dataPath("broken.json"), ""},
    {"RootArray", dataPath("list-root.json"),
     "deny  Root of the document is not an object, type:2"},
};

INSTANTIATE_TEST_SUITE_P(Files, RefusedFile, testing::ValuesIn(refusedFiles), refusedCaseTitle);

// On Linux fopen opens a directory for reading and only the read fails, so this reaches the
// failure after the open. The size a directory reports depends on the file system; rfind from
// position 0 therefore compares just the start of the line.
TEST_F(FilledRecord, DirectoryIsAReadFailure)
{
    const std::string directory = dataPath("");
    EXPECT_EQ(record.parseJsonFile(directory.c_str()), -1);
    EXPECT_EQ(recordText(&record), "{i:keep=1 o:o={i:x=1}}");
    std::vector<LoggedLine> errors = takeErrorLines();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(
        errors[0].text.rfind("deny  Unable to read content of " + directory + " file_size:", 0), 0u)
        << errors[0].text;
}

/* A sparse file of `size` bytes in the test's scratch folder. */
std::string sparseFile(const char *name, off_t size)
{
    std::string path = testing::TempDir() + name;
    int descriptor = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    EXPECT_GE(descriptor, 0) << path;
    // Extends the file without writing data, so gigabytes of size take up next to no disk space.
    EXPECT_EQ(ftruncate(descriptor, size), 0) << path;
    close(descriptor);
    return path;
}

TEST_F(FilledRecord, FileBeyondThe32BitSizeIsAReadFailure)
{
    // 4 GiB + 1 byte: truncated to 32 bits it would look like a 1-byte file.
    const std::string path = sparseFile("vandrel-4GiB-and-1.json", (off_t{1} << 32) + 1);
    EXPECT_EQ(record.parseJsonFile(path.c_str()), -1);
    // The real size does not fit the 32-bit number in the message, which shows -1 in its place.
    expectUnchangedAfterOneError("deny  Unable to read content of " + path + " file_size:-1");
    unlink(path.c_str());
}

/* Exit code of a child that cannot reserve `size` bytes: 0 when the memory
 * message came out exactly, 1 otherwise. */
int loadUnderAddressLimit(const std::string &path, int32_t size)
{
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    long pages = 0;
    // The first field of statm is the size of the whole address space in pages. The limit becomes
    // that plus 64 MiB, which leaves room for the record and the log lines but not for a buffer of
    // nearly 2 GiB.
    std::ifstream("/proc/self/statm") >> pages;
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                     (rlim_t{64} << 20);
    setrlimit(RLIMIT_AS, &limit);
    JsonData record;
    int32_t result = record.parseJsonFile(path.c_str());
    std::vector<LoggedLine> errors = takeErrorLines();
    bool exact = errors.size() == 1 && errors[0].text == "deny  Memory error: unable to allocate " +
                                                             std::to_string(size) + " bytes";
    return result == -1 && exact && recordText(&record) == "{}" ? 0 : 1;
}

/* The sanitizer reserves more address space than any limit would allow, and
 * the emulator's address space is not the process's own. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || VANDREL_TEST_EMULATED
constexpr bool addressLimitApplies = false;
#else
// A constant and not an #if around the test, so the test is compiled in every build and reports
// itself as skipped where the limit does not apply.
constexpr bool addressLimitApplies = true;
#endif

TEST(FileLoadingDeathTest, BufferThatCannotBeAllocated)
{
    if (!addressLimitApplies)
        GTEST_SKIP() << "no address-space limit under the sanitizer or the emulator";
    // 2147483647 is the largest size an int32_t holds, so the file passes as a valid size and the
    // load gets as far as the allocation.
    const int32_t size = INT32_MAX;
    const std::string path = sparseFile("vandrel-2GiB.json", size);
    // In this style the child starts the program again and runs this test from its top, so it
    // creates the sparse file a second time under the same path, which O_TRUNC allows.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(loadUnderAddressLimit(path, size)), testing::ExitedWithCode(0), "");
    unlink(path.c_str());
}

} // namespace
