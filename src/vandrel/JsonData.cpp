/* JsonData: the record and its loaders. */

// Files of 2 GiB and more must be opened and measured, to be refused by size.
#define _FILE_OFFSET_BITS 64

#include "JsonData.h"

#include "parse-arena.h"
#include "qvlog.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

namespace {

using RecordList = std::vector<JsonData *>;

/* A record waiting to receive the members of an object value. */
struct PendingObject {
    JsonData *record;
    const json_value *object;
};

/* The conversion walks an explicit work list: a document of any depth must
 * not overflow the caller's stack. */
using ConversionQueue = std::vector<PendingObject>;

const char emptyText[] = "";

/* The value filed under `name`, or null; a null name is absent from every
 * table. Out of line: the five copies compile alike and the linker keeps
 * one. */
template <typename Table>
[[gnu::noinline]] typename Table::mapped_type *findValue(Table &table, const char *name)
{
    if (name == nullptr)
        return nullptr;
    auto found = table.find(name);
    return found == table.end() ? nullptr : &found->second;
}

/* The one filing path of the adds and the conversion: the first value under
 * a name wins. The entry is built first and placed by one descent, after one
 * look at the greatest name (emplace and try_emplace search, then compare
 * twice more to insert); under a taken name it is dropped again. Out of
 * line, so that the tables of integers and pointers share one copy. */
template <typename Table>
[[gnu::noinline]] bool fileFirst(Table &table, std::string &&name,
                                 typename Table::mapped_type &&value)
{
    const size_t filed = table.size();
    table.emplace_hint(table.end(), std::move(name), std::move(value));
    return table.size() != filed;
}

/* The first slot of `record` that holds a record it owns, or null when it
 * owns none. Entries with nothing left to release (null pointers, empty or
 * null lists) are dropped on the way. */
JsonData **firstOwnedSlot(JsonData &record)
{
    auto &objects = record.objectMap;
    while (!objects.empty()) {
        if (objects.begin()->second != nullptr)
            return &objects.begin()->second;
        objects.erase(objects.begin());
    }
    auto &lists = record.arrayObjectMap;
    while (!lists.empty()) {
        RecordList *list = lists.begin()->second;
        while (list != nullptr && !list->empty() && list->back() == nullptr)
            list->pop_back();
        if (list != nullptr && !list->empty())
            return &list->back();
        delete list;
        lists.erase(lists.begin());
    }
    return nullptr;
}

/* The slot firstOwnedSlot gave last, whatever it holds now. */
JsonData **sameSlot(JsonData &record)
{
    if (!record.objectMap.empty())
        return &record.objectMap.begin()->second;
    return &record.arrayObjectMap.begin()->second->back();
}

void dropSameSlot(JsonData &record)
{
    if (!record.objectMap.empty())
        record.objectMap.erase(record.objectMap.begin());
    else
        record.arrayObjectMap.begin()->second->pop_back();
}

/* The shortest text that reads back as the double; doubles are rare
 * members, so this stays out of the filing path. */
[[gnu::noinline]] std::string doubleText(double number)
{
    char digits[32];
    auto written = std::to_chars(digits, digits + sizeof digits, number);
    return std::string(digits, written.ptr);
}

/* Files a new record under the member's name and queues it for the
 * object's members. */
void fileObject(JsonData &record, std::string &&name, const json_value &object,
                ConversionQueue &queue)
{
    std::unique_ptr<JsonData> nested(new JsonData);
    if (fileFirst(record.objectMap, std::move(name), nested.get()))
        queue.push_back({nested.release(), &object});
}

/* Files the object elements of `array` as a record list under `name`,
 * skipping elements of other types. */
[[gnu::noinline]] void fileRecordList(JsonData &record, std::string &&name, const json_value &array,
                                      ConversionQueue &queue)
{
    std::unique_ptr<RecordList> list(new RecordList);
    if (!fileFirst(record.arrayObjectMap, std::move(name), list.get()))
        return;
    RecordList *owned = list.release();
    owned->reserve(array.u.array.length);
    for (unsigned int i = 0; i < array.u.array.length; ++i) {
        const json_value &element = *array.u.array.values[i];
        if (element.type != json_object)
            continue;
        owned->push_back(new JsonData);
        queue.push_back({owned->back(), &element});
    }
}

/* The texts among an array's elements (strings with a text), as a forward
 * range: the list is then built at its final size, with no code to grow it. */
class TextElements {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = const char *;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type *;
    using reference = value_type;

    TextElements(json_value *const *at, json_value *const *end) : at_(at), end_(end)
    {
        skipOthers();
    }
    const char *operator*() const { return (*at_)->u.string.ptr; }
    TextElements &operator++()
    {
        ++at_;
        skipOthers();
        return *this;
    }
    bool operator==(const TextElements &other) const { return at_ == other.at_; }
    bool operator!=(const TextElements &other) const { return at_ != other.at_; }

private:
    void skipOthers()
    {
        while (at_ != end_ && ((*at_)->type != json_string || (*at_)->u.string.ptr == nullptr))
            ++at_;
    }

    json_value *const *at_;
    json_value *const *end_;
};

/* The string elements of `array`, in order; elements of other types and
 * null texts are skipped. */
[[gnu::noinline]] std::vector<std::string> textList(const json_value &array)
{
    json_value *const *const end = array.u.array.values + array.u.array.length;
    return std::vector<std::string>(TextElements(array.u.array.values, end),
                                    TextElements(end, end));
}

/* An array is a list of the first element's type, or nothing at all. */
void fileArray(JsonData &record, std::string &&name, const json_value &array,
               ConversionQueue &queue)
{
    if (array.u.array.length == 0)
        return;
    switch (array.u.array.values[0]->type) {
    case json_string:
        fileFirst(record.arrayMap, std::move(name), textList(array));
        break;
    case json_object:
        fileRecordList(record, std::move(name), array, queue);
        break;
    default:
        break;
    }
}

/* The text filed for a string, a boolean or a null: a literal's JSON text.
 * Null for a string without one and for any other type. */
const char *scalarText(const json_value &value)
{
    switch (value.type) {
    case json_string:
        return value.u.string.ptr;
    case json_boolean:
        return value.u.boolean ? "true" : "false";
    case json_null:
        return "null";
    default:
        return nullptr;
    }
}

/* A caller's own tree may hold a null name or text: such a member is absent. */
void fileMember(JsonData &record, const json_object_entry &member, ConversionQueue &queue)
{
    if (member.name == nullptr)
        return;
    std::string name(member.name);
    const json_value &value = *member.value;
    switch (value.type) {
    case json_integer:
        // The low 32 bits, as two's complement.
        fileFirst(record.intMap, std::move(name),
                  static_cast<int32_t>(static_cast<uint32_t>(value.u.integer)));
        break;
    case json_object:
        fileObject(record, std::move(name), value, queue);
        break;
    case json_array:
        fileArray(record, std::move(name), value, queue);
        break;
    case json_double:
        fileFirst(record.stringMap, std::move(name), doubleText(value.u.dbl));
        break;
    default:
        if (const char *text = scalarText(value))
            fileFirst(record.stringMap, std::move(name), text);
        break;
    }
}

void fileMembers(JsonData &record, const json_value &object, ConversionQueue &queue)
{
    for (unsigned int i = 0; i < object.u.object.length; ++i)
        fileMember(record, object.u.object.values[i], queue);
}

/* The size of an open file, or -1 when it cannot be taken or does not fit
 * the 32-bit size the loaders work with. The file is rewound. */
int32_t fileSize(FILE *file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    off_t end = ftello(file);
    if (fseeko(file, 0, SEEK_SET) != 0)
        return -1;
    if (end < 0 || end > INT32_MAX)
        return -1;
    return static_cast<int32_t>(end);
}

struct FileCloser {
    void operator()(FILE *file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

/* Fills `record` from the object at `root`: an object's own members first,
 * then its nested objects, each with all it holds, in document order. So the
 * objects are taken in the order json-parser made them, and with an arena
 * everything made before the next one can go back to the heap. */
void convert(JsonData &record, const json_value &root, ParseArena *arena)
{
    ConversionQueue queue;
    PendingObject next{&record, &root};
    for (;;) {
        const size_t queued = queue.size();
        fileMembers(*next.record, *next.object, queue);
        std::reverse(queue.begin() + static_cast<std::ptrdiff_t>(queued), queue.end());
        if (queue.empty())
            return;
        next = queue.back();
        queue.pop_back();
        if (arena != nullptr)
            arena->releaseBefore(*next.object);
    }
}

/* What both loaders do with their text; the tree goes with the arena, even
 * when the conversion throws. */
int32_t fileDocument(JsonData &record, ParseArena &arena, const char *text, size_t length)
{
    const json_value *root = text == nullptr ? nullptr : arena.parse(text, length);
    if (root == nullptr) {
        qv_log_err("[%s-%s-%d],value is NULL./n", __FILE__, "parseJsonContents", __LINE__);
        return -1;
    }
    // Any other root would be read through the wrong member of the union.
    if (root->type != json_object) {
        qv_log_err("deny  Root of the document is not an object, type:%d",
                   static_cast<int>(root->type));
        return -1;
    }
    convert(record, *root, &arena);
    return 0;
}

} // namespace

JsonData::JsonData() = default;

/* Depth first, without a stack, so that release never allocates: going down
 * into a record, the slot that held it keeps the way back up instead (the
 * parent's own parent), and is dropped on the way back. */
JsonData::~JsonData()
{
    JsonData *current = this;
    JsonData *parent = nullptr;
    for (;;) {
        JsonData **slot = firstOwnedSlot(*current);
        if (slot != nullptr) {
            JsonData *child = *slot;
            *slot = parent;
            parent = current;
            current = child;
            continue;
        }
        if (current == this)
            return;
        delete current; // owns nothing any more
        current = parent;
        parent = *sameSlot(*current);
        dropSameSlot(*current);
    }
}

void JsonData::AddString(std::string name, std::string value)
{
    fileFirst(stringMap, std::move(name), std::move(value));
}

void JsonData::AddInt(std::string name, int32_t value)
{
    fileFirst(intMap, std::move(name), std::move(value));
}

void JsonData::AddObject(std::string name, JsonData *record)
{
    fileFirst(objectMap, std::move(name), std::move(record));
}

void JsonData::AddArray(std::string name, std::vector<std::string> texts)
{
    fileFirst(arrayMap, std::move(name), std::move(texts));
}

void JsonData::AddArray(std::string name, std::vector<JsonData *> *records)
{
    fileFirst(arrayObjectMap, std::move(name), std::move(records));
}

const char *JsonData::GetString(const char *name)
{
    const std::string *found = findValue(stringMap, name);
    return found == nullptr ? emptyText : found->c_str();
}

int32_t JsonData::GetInt(const char *name)
{
    const int32_t *found = findValue(intMap, name);
    return found == nullptr ? -1 : *found;
}

JsonData *JsonData::GetObject(const char *name)
{
    JsonData *const *found = findValue(objectMap, name);
    return found == nullptr ? nullptr : *found;
}

std::vector<std::string> *JsonData::GetArray(const char *name)
{
    return findValue(arrayMap, name);
}

std::vector<JsonData *> *JsonData::GetArrayObject(const char *name)
{
    RecordList *const *found = findValue(arrayObjectMap, name);
    return found == nullptr ? nullptr : *found;
}

int32_t JsonData::parseJsonFile(const char *path)
{
    FileHandle file(path == nullptr ? nullptr : std::fopen(path, "rt"));
    if (file == nullptr) {
        qv_log_err("deny Unable to open %s\n", path == nullptr ? "(null)" : path);
        return -1;
    }
    int32_t size = fileSize(file.get());
    // The file is read into the arena's own text block, where it is compacted
    // and parsed: the text is held once.
    ParseArena arena;
    char *text = nullptr;
    if (size > 0) {
        text = arena.textRoom(static_cast<size_t>(size));
        if (text == nullptr) {
            qv_log_err("deny  Memory error: unable to allocate %d bytes", size);
            return -1;
        }
    }
    if (size <= 0 || std::fread(text, static_cast<size_t>(size), 1, file.get()) != 1) {
        qv_log_err("deny  Unable to read content of %s file_size:%d", path, size);
        return -1;
    }
    file.reset();
    return fileDocument(*this, arena, text, static_cast<size_t>(size));
}

int32_t JsonData::parseJsonContents(const char *text, uint32_t length)
{
    ParseArena arena;
    return fileDocument(*this, arena, text, length);
}

void JsonData::Parse(json_value *value)
{
    if (value != nullptr && value->type == json_object)
        convert(*this, *value, nullptr);
}
