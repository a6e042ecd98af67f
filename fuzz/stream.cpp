/* Parses the input with the builder extension and streams its text with
 * json_serialize_to to a callback that stops at a call the input picks,
 * after keeping part of that piece. What it kept must begin the text of
 * json_serialize_ex, the pieces before must be whole chunks, the call must
 * give the callback's value and the tree must be left with no walk in
 * progress. */
#include "tree-checks.h"

#include <climits>
#include <iterator>
#include <string>

namespace {

constexpr size_t chunk_bytes = json_write_chunk;

/* The values a callback stops with: any but 0 stops the writer. */
constexpr int stop_values[] = {1, -1, 2, INT_MAX, INT_MIN};

/* Every layout and format bit as take_format gives them; its width gives
 * way to one from -5 to 135, past the 128 spaces the writer puts down at
 * once. */
json_text_format take_stream_format(ByteReader &input)
{
    json_text_format format = take_format(input);
    format.indent_width = static_cast<int>(input.byte() % 141) - 5;
    return format;
}

size_t pieces_of(const std::string &text)
{
    return (text.size() + chunk_bytes - 1) / chunk_bytes;
}

/* Keep every piece until call stop_at, keep the first bytes of that one
 * and stop with stop_value. */
struct StopPlan {
    size_t stop_at;
    size_t keep_choice;
    int stop_value;
};

/* What the callback was handed and kept, by the plan. */
struct Stopping {
    explicit Stopping(StopPlan stop_plan) : plan(stop_plan) {}
    StopPlan plan;
    size_t calls = 0;
    size_t short_pieces = 0;
    bool misfit = false;
    std::string kept;
};

int keep_until_stop(void *context, const json_char *bytes, size_t length)
{
    Stopping &stopping = *static_cast<Stopping *>(context);
    if (length == 0 || length > chunk_bytes || stopping.short_pieces != 0 ||
        stopping.calls >= stopping.plan.stop_at)
        stopping.misfit = true;
    stopping.short_pieces += length < chunk_bytes;
    if (++stopping.calls != stopping.plan.stop_at) {
        stopping.kept.append(bytes, length);
        return 0;
    }
    stopping.kept.append(bytes, stopping.plan.keep_choice % (length + 1));
    return stopping.plan.stop_value;
}

void check_stops_at_the_call(json_value *tree, json_text_format format, const std::string &text,
                             StopPlan plan)
{
    const size_t calls = pieces_of(text);
    const bool stops = plan.stop_at <= calls;
    Stopping stopping(plan);
    const int result = json_serialize_to(tree, format, keep_until_stop, &stopping);
    require(result == (stops ? plan.stop_value : 0),
            "json_serialize_to does not give the callback's value");
    require(!stopping.misfit,
            "a piece is empty, too long, short before the last, or after the stop");
    require(stopping.calls == (stops ? plan.stop_at : calls), "write is called too few times");
    require(text.compare(0, stopping.kept.size(), stopping.kept) == 0,
            "the kept bytes differ from json_serialize_ex's text");
    if (!stops)
        require(stopping.kept.size() == text.size(), "the text streamed is short");
    check_builder_tree(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_without_leaking([&] {
        ByteReader input(data, size);
        const json_text_format format = take_stream_format(input);
        /* One call past the last stands for never stopping. */
        const size_t stop_choice = input.byte();
        const size_t keep_choice = size_t{input.byte()} << 8 | input.byte();
        const int stop_value = stop_values[input.byte() % std::size(stop_values)];
        json_value *tree = parse_with_extension(input.rest());
        if (tree == nullptr)
            return;
        const std::string text = require_text_contract(tree, format);
        check_stops_at_the_call(
            tree, format, text,
            StopPlan{stop_choice % (pieces_of(text) + 1) + 1, keep_choice, stop_value});
        json_builder_free(tree);
    });
    return 0;
}
