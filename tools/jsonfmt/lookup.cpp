/*
 * Finds one value in a parsed tree by a dotted path or a JSON Pointer and returns a pointer into
 * that tree, so the result lasts only as long as the tree. Both walks go down from root one name
 * at a time through member_named. The pointer walk also enters arrays through element_at and puts
 * the reason for a miss into words.
 */
#include "lookup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace jsonfmt {

namespace {

std::vector<std::string> split_path(const std::string &path)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        // At the last name dot is npos and the count is far too large, which substr cuts to the
        // rest of the path. "a..b" gives "a", "" and "b".
        names.push_back(path.substr(start, dot - start));
        if (dot == std::string::npos)
            return names;
        start = dot + 1;
    }
}

json_value *member_named(const json_value &object, const std::string &name)
{
    for (unsigned int i = 0; i < object.u.object.length; ++i) {
        const json_object_entry &member = object.u.object.values[i];
        // Lengths are compared first, so memcmp stays within both names and a name may contain
        // zero bytes.
        if (member.name_length == name.size() &&
            std::memcmp(member.name, name.data(), name.size()) == 0)
            return member.value;
    }
    return nullptr;
}

/* A pointer's token with ~1 read as '/' and ~0 as '~', in one pass, so
 * that "~01" is "~1". */
std::string decoded_token(const std::string &pointer, size_t start, size_t end)
{
    std::string token;
    for (size_t i = start; i < end; ++i) {
        // A '~' at the very end stays as it is. After any other '~', whatever is not '1' counts as
        // '0', so the caller must have checked the escapes.
        bool escape = pointer[i] == '~' && i + 1 < end;
        token += escape ? (pointer[i + 1] == '1' ? '/' : '~') : pointer[i];
        i += escape;
    }
    return token;
}

std::string place(const std::string &pointer, size_t end)
{
    // end is the offset of the '/' before the current token, so the text names the container: for
    // the "b" of "/a/b" it is "at '/a'".
    return end == 0 ? "at the root" : "at '" + pointer.substr(0, end) + "'";
}

bool is_digits(const std::string &token)
{
    return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

/* The element token names, or null with the reason in miss. */
json_value *element_at(const json_value &array, const std::string &token, const std::string &where,
                       std::string &miss)
{
    // The order of the tests matters: strtoull would accept signs and blanks, so digits are
    // checked first. Ten digits are enough for any 32-bit index, and longer tokens are refused
    // without converting them.
    unsigned int length = array.u.array.length;
    if (token == "-")
        miss = "'-' names the element after the last, which never exists";
    else if (!is_digits(token))
        miss = "an array index is a number, not '" + token + "'";
    else if (token.size() > 1 && token[0] == '0')
        miss = "an array index has no leading zero, not '" + token + "'";
    else if (token.size() > 10 || std::strtoull(token.c_str(), nullptr, 10) >= length)
        miss = "the array " + where + " has " + std::to_string(length) + " elements";
    else
        return array.u.array.values[std::strtoul(token.c_str(), nullptr, 10)];
    return nullptr;
}

bool is_text_list(const json_value &value)
{
    if (value.type != json_array || value.u.array.length == 0)
        return false;
    for (unsigned int i = 0; i < value.u.array.length; ++i)
        if (value.u.array.values[i]->type != json_string)
            return false;
    return true;
}

} // namespace

json_value *find_member(json_value *root, const std::string &path)
{
    json_value *value = root;
    for (const std::string &name : split_path(path)) {
        if (value->type != json_object)
            return nullptr;
        value = member_named(*value, name);
        if (!value)
            return nullptr;
    }
    return value;
}

bool is_pointer(const std::string &path)
{
    return path.empty() || path[0] == '/';
}

json_value *find_pointed(json_value *root, const std::string &pointer, std::string &miss)
{
    json_value *value = root;
    // "/l/0" is read as "l" (start 0, end 2), then "0" (start 2, end 4). An empty pointer skips
    // the loop and yields root, while "/" asks for a member with an empty name.
    for (size_t start = 0; value && start < pointer.size();) {
        size_t end = std::min(pointer.find('/', start + 1), pointer.size());
        std::string token = decoded_token(pointer, start + 1, end);
        std::string where = place(pointer, start);
        if (value->type == json_object) {
            value = member_named(*value, token);
            if (!value)
                miss = "the object " + where + " has no member '" + token + "'";
        } else if (value->type == json_array) {
            value = element_at(*value, token, where, miss);
        } else {
            value = nullptr;
            miss = "the value " + where + " has no members or elements";
        }
        start = end;
    }
    return value;
}

bool prints_as_lines(const json_value &value)
{
    return value.type == json_string || is_text_list(value);
}

} // namespace jsonfmt
