/* Loads the input into a fresh record, checks every table against the
 * document and every look-up against the tables, loads the same bytes a
 * second time into the same record, and deletes it. */
#include "tree-checks.h"

#include <JsonData.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

/* Counts the loading failures instead of printing them: one line per refused
 * input would flood the run. The library's calls land here because the
 * executable's definition comes first in symbol lookup. */
namespace {
// A running total that is not reset between inputs, so load compares the difference across one
// call rather than the value.
int logged_errors = 0;
}
// Stands outside the unnamed namespaces and has C linkage, because a function with internal
// linkage could not take the place of the library's.
extern "C" int qv_log_err(const char *, ...)
{
    ++logged_errors;
    return 0;
}

namespace {

/* Names and texts reach the record cut at their first NUL. */
std::string cut(const char *bytes)
{
    // The bytes must end in a NUL. Names that differ only after an inner NUL become the same key,
    // so they count as duplicates in first_members.
    return std::string(bytes);
}

std::string member_name(const json_value *object, size_t index)
{
    return cut(object->u.object.values[index].name);
}

const json_value *member_value(const json_value *object, size_t index)
{
    return object->u.object.values[index].value;
}

// True for an empty array. The callers have already filtered by first_element_type, so they don't
// pass one.
bool all_elements_are(const json_value *array, json_type type)
{
    for (size_t i = 0; i < array->u.array.length; ++i)
        if (array->u.array.values[i]->type != type)
            return false;
    return true;
}

// The json_none of an empty array matches neither strings nor objects, so such an array belongs in
// neither list table, and a key that only it could explain fails keys_within.
json_type first_element_type(const json_value *array)
{
    return array->u.array.length == 0 ? json_none : array->u.array.values[0]->type;
}

/* The first member of each name among the members that pass keep. */
template <typename Keep>
std::map<std::string, const json_value *> first_members(const json_value *object, Keep keep)
{
    std::map<std::string, const json_value *> first;
    // The filter comes before the choice of the first, and emplace leaves an existing entry alone.
    // In {"a":"x","a":1,"a":2} the first integer is 1, although the first member named a is a
    // string.
    for (size_t i = 0; i < object->u.object.length; ++i)
        if (keep(member_value(object, i)))
            first.emplace(member_name(object, i), member_value(object, i));
    return first;
}

// Keys are unique on both sides, so equal sizes plus each name found in the table prove the key
// sets equal.
template <typename Table, typename Names>
bool same_keys(const Table &table, const Names &names)
{
    if (table.size() != names.size())
        return false;
    for (const auto &entry : names)
        if (table.count(entry.first) == 0)
            return false;
    return true;
}

// One direction only: the table may lack some of the names, but may not hold one that the document
// does not explain.
template <typename Table, typename Names>
bool keys_within(const Table &table, const Names &names)
{
    for (const auto &entry : table)
        if (names.count(entry.first) == 0)
            return false;
    return true;
}

using RecordAndObject = std::pair<JsonData *, const json_value *>;

void check_integers(JsonData *record, const json_value *object)
{
    auto integers =
        first_members(object, [](const json_value *v) { return v->type == json_integer; });
    require(same_keys(record->intMap, integers), "intMap names differ from the integer members");
    // Indexing inserts nothing here, since same_keys has just shown that the name is present. The
    // cast keeps the low 32 bits: 4294967297 must be stored as 1.
    for (const auto &entry : integers)
        require(record->intMap[entry.first] == static_cast<int32_t>(entry.second->u.integer),
                "an integer is not the low 32 bits of the first member");
}

void check_texts(JsonData *record, const json_value *object)
{
    auto scalars = first_members(object, [](const json_value *v) {
        return v->type == json_string || v->type == json_double || v->type == json_boolean ||
               v->type == json_null;
    });
    require(keys_within(record->stringMap, scalars), "stringMap holds a name no scalar member has");
    for (const auto &entry : scalars) {
        // For doubles, booleans and nulls the table may hold the name or not, and the text is left
        // open. The first scalar decides: in {"a":1.5,"a":"x"} it is the double, so nothing more
        // is asked of a.
        if (entry.second->type != json_string)
            continue;
        // Counted before the indexing below, which would otherwise insert an empty text for a
        // missing name and hide that it was absent.
        require(record->stringMap.count(entry.first) == 1, "a string member is missing");
        require(record->stringMap[entry.first] == cut(entry.second->u.string.ptr),
                "a text is not the first member's text");
    }
}

void check_objects(JsonData *record, const json_value *object,
                   std::vector<RecordAndObject> &pending)
{
    auto objects =
        first_members(object, [](const json_value *v) { return v->type == json_object; });
    require(same_keys(record->objectMap, objects),
            "objectMap names differ from the object members");
    for (const auto &entry : objects) {
        JsonData *nested = record->objectMap[entry.first];
        require(nested != nullptr, "a nested object became a null record");
        // Pairs the nested record with the object it was filled from; check_against_document takes
        // the pair up later, so this function does not recurse.
        pending.emplace_back(nested, entry.second);
    }
}

void check_text_lists(JsonData *record, const json_value *object)
{
    auto lists = first_members(object, [](const json_value *v) {
        return v->type == json_array && first_element_type(v) == json_string;
    });
    require(keys_within(record->arrayMap, lists), "arrayMap holds a name no text array has");
    for (const auto &entry : lists) {
        // An array that starts with a string but mixes types, such as ["a",1], may be filed or
        // left out; its name passed keys_within above and its contents are not compared.
        if (!all_elements_are(entry.second, json_string))
            continue;
        require(record->arrayMap.count(entry.first) == 1, "a text array is missing");
        const std::vector<std::string> &texts = record->arrayMap[entry.first];
        require(texts.size() == entry.second->u.array.length, "a text list lost elements");
        for (size_t i = 0; i < texts.size(); ++i)
            require(texts[i] == cut(entry.second->u.array.values[i]->u.string.ptr),
                    "a text list element differs");
    }
}

void check_record_lists(JsonData *record, const json_value *object,
                        std::vector<RecordAndObject> &pending)
{
    auto lists = first_members(object, [](const json_value *v) {
        return v->type == json_array && first_element_type(v) == json_object;
    });
    require(keys_within(record->arrayObjectMap, lists),
            "arrayObjectMap holds a name no object array has");
    for (const auto &entry : lists) {
        // Mixed arrays are let through as in check_text_lists. Their records are not queued
        // either, as their places need not match those of the elements.
        if (!all_elements_are(entry.second, json_object))
            continue;
        require(record->arrayObjectMap.count(entry.first) == 1, "an object array is missing");
        std::vector<JsonData *> *records = record->arrayObjectMap[entry.first];
        require(records != nullptr, "an object array became a null list");
        require(records->size() == entry.second->u.array.length, "a record list lost elements");
        for (size_t i = 0; i < records->size(); ++i) {
            require((*records)[i] != nullptr, "a record list holds null");
            // Record i belongs to element i, so the order of the list is checked as well once the
            // pair is compared.
            pending.emplace_back((*records)[i], entry.second->u.array.values[i]);
        }
    }
}

// The document's root must be an object. A work list replaces recursion, so deep nesting costs
// heap memory rather than stack.
void check_against_document(JsonData *root, const json_value *document)
{
    std::vector<RecordAndObject> pending{{root, document}};
    while (!pending.empty()) {
        // The pair is copied out, not bound by reference: pop_back destroys the element, and the
        // checks below may make the vector reallocate.
        auto [record, object] = pending.back();
        pending.pop_back();
        check_integers(record, object);
        check_texts(record, object);
        check_text_lists(record, object);
        check_objects(record, object, pending);
        check_record_lists(record, object, pending);
    }
}

/* Every record of the tree, root first. */
std::vector<JsonData *> records_of(JsonData *root)
{
    std::vector<JsonData *> found;
    // Null records and null lists are skipped because this also walks records that were not
    // compared with a document, such as those left by a load whose root is no object.
    std::vector<JsonData *> pending{root};
    while (!pending.empty()) {
        JsonData *record = pending.back();
        pending.pop_back();
        found.push_back(record);
        for (auto &entry : record->objectMap)
            if (entry.second != nullptr)
                pending.push_back(entry.second);
        for (auto &entry : record->arrayObjectMap)
            if (entry.second != nullptr)
                for (JsonData *element : *entry.second)
                    if (element != nullptr)
                        pending.push_back(element);
    }
    return found;
}

// A name may stand in several tables at once, as a document can repeat it with different types;
// the set brings it up once.
std::set<std::string> all_names(const JsonData *record)
{
    std::set<std::string> names;
    for (const auto &entry : record->stringMap)
        names.insert(entry.first);
    for (const auto &entry : record->intMap)
        names.insert(entry.first);
    for (const auto &entry : record->objectMap)
        names.insert(entry.first);
    for (const auto &entry : record->arrayMap)
        names.insert(entry.first);
    for (const auto &entry : record->arrayObjectMap)
        names.insert(entry.first);
    return names;
}

/* Each look-up finds what its table holds, and misses with its default. */
void check_look_ups(JsonData *record)
{
    // The names of all five tables go through all five look-ups, so a name held in one table also
    // tests the defaults of the others. A name with just the integer 5 must give 5, an empty text
    // and three null pointers.
    for (const std::string &name : all_names(record)) {
        const char *key = name.c_str();
        auto text = record->stringMap.find(name);
        const char *got = record->GetString(key);
        // Pointers are compared, not characters: the look-up has to return the stored string's own
        // buffer. GetArray is likewise held to the address of the stored list.
        if (text != record->stringMap.end())
            require(got == text->second.c_str(), "GetString is not the stored text");
        else
            require(got != nullptr && *got == 0, "GetString of an absent name is not empty");
        auto integer = record->intMap.find(name);
        // An absent name gives -1, which a stored -1 gives as well; the table says which of the
        // two is expected.
        require(record->GetInt(key) == (integer == record->intMap.end() ? -1 : integer->second),
                "GetInt differs from intMap");
        auto nested = record->objectMap.find(name);
        require(record->GetObject(key) ==
                    (nested == record->objectMap.end() ? nullptr : nested->second),
                "GetObject differs from objectMap");
        auto texts = record->arrayMap.find(name);
        require(record->GetArray(key) ==
                    (texts == record->arrayMap.end() ? nullptr : &texts->second),
                "GetArray is not the stored list");
        auto records = record->arrayObjectMap.find(name);
        require(record->GetArrayObject(key) ==
                    (records == record->arrayObjectMap.end() ? nullptr : records->second),
                "GetArrayObject differs from arrayObjectMap");
    }
}

bool is_empty(const JsonData *record)
{
    return all_names(record).empty();
}

/* The whole record tree as text, to see whether a load changed it. */
std::string snapshot(JsonData *root)
{
    // Records follow one another in the order of records_of, each in its own braces rather than
    // nested. {"n":"x","a":1} gives {s1n=x;ia=1;}. Lists are written with their number of
    // elements, and a null list counts as 0.
    std::string dump;
    for (JsonData *record : records_of(root)) {
        dump += "{";
        for (const auto &entry : record->stringMap)
            dump +=
                "s" + std::to_string(entry.first.size()) + entry.first + "=" + entry.second + ";";
        for (const auto &entry : record->intMap)
            dump += "i" + entry.first + "=" + std::to_string(entry.second) + ";";
        for (const auto &entry : record->objectMap)
            dump += "o" + entry.first + ";";
        for (const auto &entry : record->arrayMap)
            dump += "a" + entry.first + "#" + std::to_string(entry.second.size()) + ";";
        for (const auto &entry : record->arrayObjectMap)
            dump += "l" + entry.first + "#" +
                    std::to_string(entry.second == nullptr ? 0 : entry.second->size()) + ";";
        dump += "}";
    }
    return dump;
}

/* json-parser is not instrumented, so the loader reads the text from the end
 * of a page whose next page is mapped without access: a read past the length
 * faults there. */
class GuardedCopy {
public:
    explicit GuardedCopy(const std::string &text)
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages. With pages of 4096 bytes, a text of 10 bytes gets 4096
        // readable bytes, 8192 mapped in all, and starts at offset 4086. An empty text gets no
        // readable page, so data_ points at the guard page itself.
        const size_t readable = (text.size() + page - 1) / page * page;
        size_ = readable + page;
        mapping_ = static_cast<char *>(
            mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        require(mapping_ != MAP_FAILED, "no memory for the guarded copy");
        require(mprotect(mapping_ + readable, page, PROT_NONE) == 0, "no guard page");
        // Ends the text exactly where the guard page begins. No terminator follows it, so the
        // loader has to go by the length it is given.
        data_ = mapping_ + readable - text.size();
        std::memcpy(data_, text.data(), text.size());
    }
    ~GuardedCopy() { munmap(mapping_, size_); }
    // A copy would unmap the same pages a second time.
    GuardedCopy(const GuardedCopy &) = delete;
    GuardedCopy &operator=(const GuardedCopy &) = delete;
    const char *data() const { return data_; }

private:
    char *mapping_;
    size_t size_;
    char *data_;
};

/* One load; the result and the log agree: 0 and silence, or -1 and one line. */
int32_t load(JsonData *record, const std::string &text)
{
    int before = logged_errors;
    // The copy is unmapped when this function returns, so a record that kept a pointer into the
    // text would fault in the later look-ups or snapshots.
    GuardedCopy guarded(text);
    int32_t result = record->parseJsonContents(guarded.data(), static_cast<uint32_t>(text.size()));
    require(result == 0 || result == -1, "a load returned neither 0 nor -1");
    require(logged_errors - before == (result == 0 ? 0 : 1),
            "a load logged other than one line per failure");
    return result;
}

/* Parse ignores the builder extension: the same document, parsed with it,
 * fills a record just like the load did. */
void check_parse_with_extension(const std::string &text, const std::string &loaded)
{
    json_value *tree = parse_with_extension(text);
    require(tree != nullptr, "the document parses only without the extension");
    JsonData record;
    record.Parse(tree);
    // Freed before the snapshot, so the record must hold copies of its names and texts and not
    // point into the tree.
    json_value_free(tree);
    require(snapshot(&record) == loaded, "Parse of a tree with the extension files other members");
}

void check_load(const std::string &text)
{
    // The expected result comes from a separate parse of the same bytes, which shares nothing with
    // the record.
    json_value *document = json_parse(text.data(), text.size());
    JsonData *record = new JsonData;
    int32_t result = load(record, text);
    if (document == nullptr)
        require(result == -1 && is_empty(record), "refused text did not fail cleanly");
    // A valid document with another root, such as [1], may give either result. It still goes
    // through the look-ups and the second load, but not through the comparison with the document.
    bool object_root = document != nullptr && document->type == json_object;
    if (object_root) {
        require(result == 0, "a document with an object root failed to load");
        check_against_document(record, document);
    }
    for (JsonData *each : records_of(record))
        check_look_ups(each);
    // Taken after the look-ups, so one that inserted a name would make this text differ from that
    // of the freshly parsed record.
    std::string loaded = snapshot(record);
    if (object_root)
        check_parse_with_extension(text, loaded);
    // The second load must replace the contents, not add to them: lists that doubled in length
    // would show in the snapshot. Refused text has to be refused again and leave the record as it
    // was.
    require(load(record, text) == result, "the second load gave another result");
    require(snapshot(record) == loaded, "loading the same text again changed the record");
    delete record;
    if (document != nullptr)
        json_value_free(document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_without_leaking(
        [&] { check_load(std::string(reinterpret_cast<const char *>(data), size)); });
    return 0;
}
