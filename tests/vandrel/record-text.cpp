/*
 * Turns a record tree into one line of text by walking it depth first into a single string stream.
 * The record writer goes through the five tables in a fixed order and calls itself for nested
 * records, directly or through the list writer. Each entry starts with a letter for its table, so
 * equal names in different tables stay distinct.
 */
#include "record-text.h"

#include <sstream>

namespace {

// Declared early because records and record lists write each other.
void writeRecord(std::ostringstream &out, const JsonData *record);

void writeTexts(std::ostringstream &out, const std::vector<std::string> &texts)
{
    // Empty before the first element and a comma afterwards, so [a,b] gets no leading or trailing
    // comma and an empty list gives [].
    const char *separator = "";
    out << '[';
    for (const std::string &text : texts) {
        out << separator << text;
        separator = ",";
    }
    out << ']';
}

void writeRecordList(std::ostringstream &out, const std::vector<JsonData *> *list)
{
    if (list == nullptr) {
        out << "null";
        return;
    }
    const char *separator = "";
    out << '[';
    for (const JsonData *element : *list) {
        out << separator;
        writeRecord(out, element);
        separator = ",";
    }
    out << ']';
}

void writeRecord(std::ostringstream &out, const JsonData *record)
{
    // Ends the recursion for a stored null and keeps it distinct from an empty record, which is
    // written as {}.
    if (record == nullptr) {
        out << "null";
        return;
    }
    // Shared by the five loops below, so the blank also falls between the last entry of one table
    // and the first of the next, and empty tables leave no gap.
    const char *separator = "";
    out << '{';
    for (const auto &entry : record->stringMap) {
        out << separator << "s:" << entry.first << '=' << entry.second;
        separator = " ";
    }
    for (const auto &entry : record->intMap) {
        out << separator << "i:" << entry.first << '=' << entry.second;
        separator = " ";
    }
    for (const auto &entry : record->objectMap) {
        out << separator << "o:" << entry.first << '=';
        writeRecord(out, entry.second);
        separator = " ";
    }
    for (const auto &entry : record->arrayMap) {
        out << separator << "a:" << entry.first << '=';
        writeTexts(out, entry.second);
        separator = " ";
    }
    for (const auto &entry : record->arrayObjectMap) {
        out << separator << "l:" << entry.first << '=';
        writeRecordList(out, entry.second);
        separator = " ";
    }
    out << '}';
}

} // namespace

std::string recordText(const JsonData *record)
{
    std::ostringstream out;
    writeRecord(out, record);
    return out.str();
}
