#include "lookup.h"

#include "document.h"
#include "output.h"
#include "writable.h"

#include <algorithm>
#include <new>
#include <utility>
#include <variant>
#include <vector>

namespace jsonfmt {

namespace {

/* One member of a record, in whichever table holds it. */
using MemberValue = std::variant<const std::string *, int32_t, JsonData *,
                                 const std::vector<std::string> *, std::vector<JsonData *> *>;
using Member = std::pair<const std::string *, MemberValue>;

std::vector<std::string> split_path(const std::string &path)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        names.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

/* All members by name; a name in several tables keeps the tables' order. */
std::vector<Member> members_of(const JsonData &record)
{
    std::vector<Member> members;
    for (const auto &entry : record.stringMap)
        members.emplace_back(&entry.first, &entry.second);
    for (const auto &entry : record.intMap)
        members.emplace_back(&entry.first, entry.second);
    for (const auto &entry : record.objectMap)
        members.emplace_back(&entry.first, entry.second);
    for (const auto &entry : record.arrayMap)
        members.emplace_back(&entry.first, &entry.second);
    for (const auto &entry : record.arrayObjectMap)
        members.emplace_back(&entry.first, entry.second);
    std::stable_sort(members.begin(), members.end(),
                     [](const Member &a, const Member &b) { return *a.first < *b.first; });
    return members;
}

json_value *checked(json_value *value)
{
    if (!value)
        throw std::bad_alloc();
    return value;
}

/* Hands value to the container; on failure releases it. */
json_value *push_member(json_value *object, const std::string &name, json_value *value)
{
    checked(value);
    if (!json_object_push_length(object, name.size(), name.data(), value)) {
        json_builder_free(value);
        throw std::bad_alloc();
    }
    return value;
}

json_value *push_element(json_value *array, json_value *value)
{
    checked(value);
    if (!json_array_push(array, value)) {
        json_builder_free(value);
        throw std::bad_alloc();
    }
    return value;
}

json_value *string_value(const std::string &text)
{
    return json_string_new_length(text.size(), text.data());
}

/* A record still to be copied into the object made for it. */
using Pending = std::pair<const JsonData *, json_value *>;

void copy_members(const JsonData &record, json_value *object, std::vector<Pending> &pending)
{
    for (const Member &member : members_of(record)) {
        const std::string &name = *member.first;
        const MemberValue &value = member.second;
        if (auto text = std::get_if<const std::string *>(&value)) {
            push_member(object, name, string_value(**text));
        } else if (auto number = std::get_if<int32_t>(&value)) {
            push_member(object, name, json_integer_new(*number));
        } else if (auto nested = std::get_if<JsonData *>(&value)) {
            json_value *child = push_member(object, name, json_object_new(0));
            if (*nested)
                pending.emplace_back(*nested, child);
        } else if (auto texts = std::get_if<const std::vector<std::string> *>(&value)) {
            json_value *array = push_member(object, name, json_array_new((*texts)->size()));
            for (const std::string &item : **texts)
                push_element(array, string_value(item));
        } else {
            auto records = std::get<std::vector<JsonData *> *>(value);
            json_value *array = push_member(object, name, json_array_new(records->size()));
            for (const JsonData *item : *records) {
                json_value *child = push_element(array, json_object_new(0));
                if (item)
                    pending.emplace_back(item, child);
            }
        }
    }
}

/* Iterative, so that no nesting depth can exhaust the stack. */
void fill_objects(std::vector<Pending> pending)
{
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        copy_members(*next.first, next.second, pending);
    }
}

Tree object_tree(const JsonData *record)
{
    Tree tree(checked(json_object_new(0)));
    if (record)
        fill_objects({{record, tree.get()}});
    return tree;
}

Tree record_list_tree(const std::vector<JsonData *> &records)
{
    Tree tree(checked(json_array_new(records.size())));
    std::vector<Pending> pending;
    for (const JsonData *record : records) {
        json_value *object = push_element(tree.get(), json_object_new(0));
        if (record)
            pending.emplace_back(record, object);
    }
    fill_objects(std::move(pending));
    return tree;
}

/* Texts keep the control characters of the document, which JSON output
 * must not carry raw. */
std::string json_text(const Tree &tree, const std::string &file_name, json_text_format format)
{
    check_writable(tree.get(), file_name);
    return format_text(tree.get(), format);
}

std::string lines_of(const std::vector<std::string> &texts)
{
    std::string lines;
    for (const std::string &text : texts)
        lines += text + "\n";
    return lines;
}

/* The text for name in record's tables, the first table that holds it. */
bool member_text(JsonData &record, const std::string &name, const std::string &file_name,
                 json_text_format format, std::string &text)
{
    if (auto found = record.stringMap.find(name); found != record.stringMap.end()) {
        text = found->second + "\n";
    } else if (auto found = record.intMap.find(name); found != record.intMap.end()) {
        text = std::to_string(found->second) + "\n";
    } else if (auto found = record.objectMap.find(name); found != record.objectMap.end()) {
        text = json_text(object_tree(found->second), file_name, format);
    } else if (auto found = record.arrayMap.find(name); found != record.arrayMap.end()) {
        text = lines_of(found->second);
    } else if (auto found = record.arrayObjectMap.find(name);
               found != record.arrayObjectMap.end() && found->second) {
        text = json_text(record_list_tree(*found->second), file_name, format);
    } else {
        return false;
    }
    return true;
}

} // namespace

std::string look_up(JsonData &root, const std::string &path, const std::string &name,
                    json_text_format format)
{
    std::vector<std::string> names = split_path(path);
    JsonData *record = &root;
    for (size_t i = 0; i + 1 < names.size() && record; ++i) {
        auto found = record->objectMap.find(names[i]);
        record = found == record->objectMap.end() ? nullptr : found->second;
    }
    std::string text;
    if (!record || !member_text(*record, names.back(), name, format, text))
        throw Failure(name + ": no member '" + path + "'");
    return text;
}

} // namespace jsonfmt
