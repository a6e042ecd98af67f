/* Serialize benchmarks: one per document, layout and writer, all named
 * "serialize/<document>/<layout>/<writer>" so that the report can group them. */
#ifndef VANDREL_BENCH_SERIALIZE_H
#define VANDREL_BENCH_SERIALIZE_H

#include "corpus.h"

#include <cstddef>
#include <functional>
#include <string>

namespace bench {

enum class Layout { indented, oneLine, compact };

/* "indented", "one-line" or "compact", as in the benchmark names. */
const char *layoutName(Layout layout);

/* Writes the document's text once and releases what it allocated; returns
 * the bytes of text written, terminator excluded. */
using WriteOnce = std::function<size_t()>;

/* Whether the document is timed in that layout: deep nesting only in the
 * compact one, whose text does not grow with the square of the depth. */
bool timesLayout(const Document &document, Layout layout);

/* Bytes of a NUL-terminated text, for writers that do not return them. */
size_t textLength(const char *text);

/* Registers the benchmark, unless the document is timed in the compact
 * layout only and layout is another. While probing, runs writeOnce once
 * instead. $VANDREL_BENCH_ITERATIONS, when set, fixes its iterations (for
 * counting instructions). */
void registerSerialize(const Document &document, Layout layout, const std::string &writer,
                       WriteOnce writeOnce);

/* Says that a peer cannot read the document and registers nothing for it;
 * while probing, ends the probe as failed. */
void peerRefuses(const std::string &peer, const Document &document);

/* Registers the writers of one library for one document. */
using RegisterWriters = void (*)(const Document &document);

/* Whether registerWriters reads and writes the document without failing or
 * crashing, tried in a child process (deep nesting overflows some peers'
 * stacks). */
bool writersSurvive(RegisterWriters registerWriters, const Document &document);

/* The writers of each library, one file each. */
void registerOurWriters(const Document &document);
void registerCjsonWriters(const Document &document);
void registerRapidjsonWriters(const Document &document);
void registerNlohmannWriters(const Document &document);
void registerJanssonWriters(const Document &document);
void registerJsonCWriters(const Document &document);
void registerJsoncppWriters(const Document &document);

} // namespace bench

#endif
