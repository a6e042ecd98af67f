/**
 * @file JsonData.h
 * @brief vandrel document binding: a JSON object read into five typed tables.
 */
#ifndef VANDREL_JSONDATA_H
#define VANDREL_JSONDATA_H

#include "vandrel-api.h"

#include <json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/** One JSON object: each member filed under its name in the table of its
 * kind. A record owns every nested record and record list it holds; deleting
 * the root releases the whole tree. One thread at a time per tree. */
class VANDREL_API JsonData {
public:
    /** An empty record. */
    JsonData();
    /** Releases the records and lists this record owns, at any depth; it
     * allocates nothing, so it works when the heap is exhausted. */
    ~JsonData();

    /** Not copyable: a copy would release the owned tree twice. */
    JsonData(const JsonData &) = delete;
    JsonData &operator=(const JsonData &) = delete;

    /** @name Adds
     * The first value filed under a name wins; a later add under the same
     * name in the same table changes nothing and reports nothing. */
    /** @{ */

    /** Stores a copy of the text. */
    void AddString(std::string name, std::string value);
    /** Stores the integer. */
    void AddInt(std::string name, int32_t value);
    /** Takes over the record (null allowed) unless the name is already taken;
     * then the record stays the caller's. */
    void AddObject(std::string name, JsonData *record);
    /** Stores a copy of the text list, an empty one included. */
    void AddArray(std::string name, std::vector<std::string> texts);
    /** Takes over the list and every record in it unless the name is already
     * taken; then the list stays the caller's. */
    void AddArray(std::string name, std::vector<JsonData *> *records);
    /** @} */

    /** @name Look-ups
     * The results belong to the record and live as long as it. A null name
     * is absent. */
    /** @{ */

    /** The stored text, or an empty text (never null). */
    const char *GetString(const char *name);
    /** The stored integer, or -1. */
    int32_t GetInt(const char *name);
    /** The stored record, or null. */
    JsonData *GetObject(const char *name);
    /** The stored text list itself (not a copy), or null. */
    std::vector<std::string> *GetArray(const char *name);
    /** The stored record list, or null. */
    std::vector<JsonData *> *GetArrayObject(const char *name);
    /** @} */

    /** @name Loading
     * Both loaders return 0, or -1 with one line logged through qv_log_err
     * and the record unchanged. A load adds to what the record already holds,
     * first-wins per table. */
    /** @{ */

    /** Reads the whole file and loads it as parseJsonContents does. An empty
     * file, or one whose size does not fit 31 bits, is a read failure. */
    int32_t parseJsonFile(const char *path);
    /** Parses exactly length bytes (no terminator needed) whose root must be
     * an object; any other root is refused. The caller keeps the text.
     * Running out of memory inside the parser is a refusal like a bad text.
     * The length is 32 bits, a size_t on armhf: on 64-bit machines a size_t
     * passed here is narrowed, and -Wconversion warns. */
    int32_t parseJsonContents(const char *text, uint32_t length);
    /** Files the members of an object value (parsed with or without the
     * builder extension) into this record; keeps no reference to the tree.
     * Integers keep their low 32 bits; doubles, booleans and nulls are filed
     * as texts in their JSON form ("1.5", "true", "false", "null"); an array
     * is a text list or a record list after its first element, whose type the
     * other elements must share to be kept; other arrays are not filed.
     * Names and texts end at their first NUL byte; a member with a null name
     * or text is not filed. A value that is not an object files nothing.
     * Works at any depth without recursion. */
    void Parse(json_value *value);
    /** @} */

    /** @name Tables
     * The tables, in declaration order. Read them freely; fill them through
     * the adds so that ownership and first-wins hold. */
    /** @{ */
    std::map<std::string, std::string> stringMap;                    /**< texts */
    std::map<std::string, int32_t> intMap;                           /**< integers */
    std::map<std::string, JsonData *> objectMap;                     /**< records, owned */
    std::map<std::string, std::vector<std::string>> arrayMap;        /**< text lists */
    std::map<std::string, std::vector<JsonData *> *> arrayObjectMap; /**< record lists, owned */
    /** @} */
};

#endif
