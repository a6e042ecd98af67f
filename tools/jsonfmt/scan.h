/* The check that a document is RFC 8259 JSON, made on the raw bytes before
 * json-parser sees them: json-parser accepts and quietly repairs some
 * malformed text, and reads some well-formed numbers and escapes wrongly. */
#ifndef JSONFMT_SCAN_H
#define JSONFMT_SCAN_H

#include "json-builder.h"

#include <string>
#include <vector>

namespace jsonfmt {

/* A number as the document wrote it; the tree's type says which member. */
union ExactNumber {
    json_int_t integer;
    double real;
};

/* Throws Failure "NAME: LINE:COLUMN: reason" unless bytes hold exactly one
 * JSON value and nothing but white space around it. On success returns every
 * number in document order, read exactly, and overwrites each number in
 * bytes with "0" or "0.0" and spaces, which json-parser reads without fault:
 * put_numbers then gives the tree the exact values. */
std::vector<ExactNumber> scan_document(const std::string &name, std::string &bytes);

/* Stores numbers, in document order, into the numbers of root. */
void put_numbers(json_value *root, const std::vector<ExactNumber> &numbers);

} // namespace jsonfmt

#endif
