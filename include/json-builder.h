/**
 * @file json-builder.h
 * @brief vandrel value building and output: json_value trees with a builder
 * extension, edited in place and written as JSON text.
 *
 * Compiles as C99 and as C++. Every function runs on the caller's thread; one
 * tree is used by one thread at a time (measuring and writing also write to
 * the tree). The only globals are read-only constants.
 */
#ifndef VANDREL_JSON_BUILDER_H
#define VANDREL_JSON_BUILDER_H

#include "vandrel-api.h"

#include <json.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*=== Records and constants =============================================*/
/** @name Records and constants */
/** @{ */

/** A json_value with the builder extension behind it. Trees parsed with
 * json_parse_ex and value_extra = json_builder_extra carry it too. */
typedef struct json_build_node {
    /** The value itself, first, so that a value's address is its record's. */
    json_value base;
    /** 1 once the value is a builder value; on an object it also means each
     * member name is a heap block owned by the object. */
    int from_builder;
    /** Vector slots allocated beyond the container's length. */
    uint32_t spare_slots;
    /** Children already visited by a walk in progress; 0 outside a walk. */
    uint32_t walk_index;
} json_build_node;

/** sizeof(json_build_node) - sizeof(json_value): the value_extra to parse with. */
VANDREL_API extern const size_t json_builder_extra;

/** @} */

/*=== Constructors ======================================================*/
/** @name Constructors
 * Each returns a new free-standing value that the caller owns (release it with
 * json_builder_free(), or hand it over with a push), or null when memory runs
 * out or a size cannot be allocated. */
/** @{ */

/** An empty array with count element slots reserved. */
VANDREL_API json_value *json_array_new(size_t count);
/** An empty object with count member slots reserved. */
VANDREL_API json_value *json_object_new(size_t count);
/** A string holding a copy of text up to its NUL. Null text gives null. */
VANDREL_API json_value *json_string_new(const json_char *text);
/** A string holding a copy of exactly length bytes (NUL bytes included) plus a
 * terminating NUL. Null bytes give null. */
VANDREL_API json_value *json_string_new_length(size_t length, const json_char *bytes);
/** A string that takes over the heap block bytes (released with free). On a
 * null result the block stays the caller's. */
VANDREL_API json_value *json_string_new_nocopy(size_t length, json_char *bytes);
/** Stores the 64-bit integer. */
VANDREL_API json_value *json_integer_new(json_int_t value);
/** Stores the double bit for bit. */
VANDREL_API json_value *json_double_new(double value);
/** Stores the int unchanged; any non-zero value is true. */
VANDREL_API json_value *json_boolean_new(int value);
/** A null value; like every constructor's result, still a record to release. */
VANDREL_API json_value *json_null_new(void);

/** @} */

/*=== Pushes ============================================================*/
/** @name Pushes
 * A push hands value over to the container: on success value's parent names
 * the container and it is released with it; the result is value itself, so
 * a pushed container can be filled through it. A spare slot is used first,
 * else the vector grows to exactly length + 1 (reserve what you know).
 * The container and the value are adopted first (a parsed object then copies
 * its names into blocks of its own). Null on out-of-memory, on a null
 * argument, on a value that already has a parent and on a container pushed
 * into itself or into its own descendant (only a value with children is
 * looked for among the container's ancestors); the container and value are
 * then as they were, apart from adoptions that completed.
 *
 * The suffix says who owns a name or a string afterwards, in the constructors
 * too: none and _length copy it, _nocopy takes the heap block over. */
/** @{ */

/** Appends value to array. Asserts "array->type == json_array". */
VANDREL_API json_value *json_array_push(json_value *array, json_value *value);
/** Appends a member named name. Copies name up to its NUL. Asserts
 * "object->type == json_object" (reported under json_object_push_length). */
VANDREL_API json_value *json_object_push(json_value *object, const json_char *name,
                                         json_value *value);
/** Appends a member named name. Copies exactly length bytes of name and
 * terminates the copy. Asserts "object->type == json_object" before
 * allocating anything. */
VANDREL_API json_value *json_object_push_length(json_value *object, size_t length,
                                                const json_char *name, json_value *value);
/** Appends a member named name. Takes over the heap block name (length
 * bytes, NUL-terminated by the caller) on success; on a null result it stays
 * the caller's. Asserts "object->type == json_object". Names may repeat; no
 * push looks for one. */
VANDREL_API json_value *json_object_push_nocopy(json_value *object, size_t length, json_char *name,
                                                json_value *value);

/** @} */

/*=== Editing ===========================================================*/
/** @name Editing */
/** @{ */

/** Reorders object's members after the member names of proto: those that
 * proto names first, in proto's order, then the others. Adopts object; proto
 * is only read (it may be parsed without the extension). In place: nothing
 * is allocated beyond the adoption, which on failure leaves the order as it
 * was. Asserts "object->type == json_object" then "proto->type ==
 * json_object". A null argument does nothing. */
VANDREL_API void json_object_sort(json_value *object, json_value *proto);

/** Moves every member of objectB to the end of objectA and releases objectB's
 * record and vector; its names and values then belong to objectA. Uses
 * objectA's spare slots, else grows its vector once to length + spare +
 * objectB's length. Returns objectA, or null (both objects still the caller's,
 * no member moved) on out-of-memory, a null argument, an objectB that has a
 * parent or an objectA inside objectB's tree. Asserts "objectA->type ==
 * json_object", "objectB->type == json_object", "objectA != objectB", in
 * that order. */
VANDREL_API json_value *json_object_merge(json_value *objectA, json_value *objectB);

/** @} */

/*=== Text output =======================================================*/
/** @name Text output */
/** @{ */

/** The format record, passed by value. */
typedef struct json_text_format {
    int layout;       /**< json_layout_*; anything but 0 and 2 acts as one-line */
    int format_bits;  /**< json_fmt_* bits */
    int indent_width; /**< indent characters per level, indented layout only */
} json_text_format;

/** The layouts, for json_text_format::layout. */
enum {
    json_layout_indented = 0, /**< one child per line, indented */
    json_layout_one_line = 1, /**< one line, spaces unless tightened */
    json_layout_compact = 2   /**< one line, no optional spaces, bits ignored */
};

/** The format bits, for json_text_format::format_bits. */
enum {
    json_fmt_crlf_breaks = 0x02,    /**< indented: CR LF line breaks */
    json_fmt_tight_brackets = 0x04, /**< one-line: no space inside brackets */
    json_fmt_tight_commas = 0x08,   /**< one-line: no space after commas */
    json_fmt_tight_colons = 0x10,   /**< indented, one-line: no space after colons */
    json_fmt_tab_indent = 0x20,     /**< indented: indent with tabs */
    /** Every layout, compact included: each finite double as the shortest
     * text that reads back as the same double, always with a '.' or an
     * exponent ("1.0", "0.1", "-0.0", "1e+16", "5e-324"; Python's repr), and
     * a measure that is exactly the text length + 1. */
    json_fmt_exact_doubles = 0x40,
    /** Every layout, compact included: each byte below 0x20 that has no short
     * escape, NUL included, as \\u00xx (lowercase hex), and infinities and
     * NaN as null, so that the text is always RFC 8259 JSON. */
    json_fmt_valid_json = 0x80
};

/* The spacing flags a format reduces to. */
VANDREL_API extern const int f_spaces_around_brackets; /**< 1: spaces inside brackets */
VANDREL_API extern const int f_spaces_after_commas;    /**< 2: a space after commas */
VANDREL_API extern const int f_spaces_after_colons;    /**< 4: a space after colons */
VANDREL_API extern const int f_tabs;                   /**< 8: indent with tabs */

/** Bytes to allocate for the text of value in format, terminating NUL
 * included; never less than what json_serialize_ex writes. With
 * json_fmt_exact_doubles it is exactly the text length + 1. Otherwise, in the
 * indented layout it is indent_width above the text per line break, and each
 * double counts 2 more than its text when the text already holds '.' or 'e'
 * (a double's text is in the C locale, whatever the process locale).
 * A null value measures 1. A negative indent_width counts as 0; a value with
 * a parent is measured as a subtree; a total beyond SIZE_MAX gives SIZE_MAX.
 * Iterative, allocates nothing, leaves the tree as it was. */
VANDREL_API size_t json_measure_ex(json_value *value, json_text_format format);
/** json_measure_ex with the default format: one-line, no bits, width 3. */
VANDREL_API size_t json_measure(json_value *value);

/** Writes the text of value and a NUL into buffer, which must hold at least
 * json_measure_ex(value, format) bytes; the size is not checked. Doubles are
 * "%g" text in the C locale whatever the process locale, with ".0" added when
 * the text has neither '.' nor 'e', unless json_fmt_exact_doubles or
 * json_fmt_valid_json says otherwise. As in the measure, a negative
 * indent_width counts as 0 and a value with a parent is written as a subtree.
 * Iterative, allocates nothing. */
VANDREL_API void json_serialize_ex(json_char *buffer, json_value *value, json_text_format format);
/** json_serialize_ex with the default format. */
VANDREL_API void json_serialize(json_char *buffer, json_value *value);

/* The same text in one pass, with no measure first. Both write exactly the
 * bytes json_serialize_ex writes for the same value and format, and leave
 * every walk_index at 0 whether they finish or not. */

/** The text of value in format in a block from malloc (release it with
 * free), NUL-terminated; its length without the NUL goes to *length when
 * length is not null. A small text's block is cut down to fit; a large
 * one's is the block the text grew in, which may be up to twice as long, so
 * that a loop of calls reuses the same pages. Null
 * when memory runs out, with nothing allocated left behind. A null value
 * gives an empty text. Iterative. */
VANDREL_API json_char *json_serialize_alloc(json_value *value, json_text_format format,
                                            size_t *length);

/** Takes the next piece of the text: length bytes from 1 up, not NUL-
 * terminated, valid only during the call. Returns 0 to go on; any other
 * value stops the writer. It must return normally: the writer is built
 * without C++ exceptions, and one thrown from write may end the program
 * (std::terminate). */
typedef int (*json_write_fn)(void *context, const json_char *bytes, size_t length);

/** The largest piece json_serialize_to hands to write at once. */
enum { json_write_chunk = 4096 };

/** Hands the text of value in format to write in order, in pieces of
 * json_write_chunk bytes but the last, without the NUL; context is passed
 * through untouched. The pieces come from a buffer on the caller's stack
 * (json_write_chunk bytes and 1 KiB): nothing is allocated. Returns 0 once the
 * whole text is written, or the first non-zero value write returned, after
 * which write is not called again. A null value writes nothing. Iterative. */
VANDREL_API int json_serialize_to(json_value *value, json_text_format format, json_write_fn write,
                                  void *context);
/** @} */

/*=== Release ===========================================================*/
/** @name Release */
/** @{ */

/** Releases value, which must be in no container, and everything under it:
 * records, string bytes, vectors and the names of marked objects. Works on
 * built, parsed (with the extension) and mixed trees at any depth, with no
 * recursion. Null does nothing. Never use json_value_free on such a tree. */
VANDREL_API void json_builder_free(json_value *value);

/** @} */

#ifdef __cplusplus
}
#endif

#endif
