/* A one-line text of a whole record tree, to compare records in tests:
 *   {s:name=text i:name=1 o:name={...} a:name=[x,y] l:name=[{...},{...}]}
 * Tables appear in their declared order, names in table order. */
#ifndef VANDREL_TESTS_RECORD_TEXT_H
#define VANDREL_TESTS_RECORD_TEXT_H

#include "JsonData.h"

#include <string>

std::string recordText(const JsonData *record);

#endif
