#include "our-writers.h"

#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

int appendPiece(void *context, const json_char *bytes, size_t length)
{
    ReusedText &text = *static_cast<ReusedText *>(context);
    if (text.length + length > text.bytes.size()) {
        text.bytes.resize(text.length + length);
    }
    std::memcpy(text.bytes.data() + text.length, bytes, length);
    text.length += length;
    return 0;
}

} // namespace

size_t measureAllocateWrite(const OurLibrary &library, json_value *tree, json_text_format format,
                            size_t textLength)
{
    const size_t size = library.measure(tree, format);
    auto *buffer = static_cast<json_char *>(std::malloc(size));
    library.serialize(buffer, tree, format);
    std::free(buffer);
    return textLength;
}

size_t measureWriteReused(const OurLibrary &library, json_value *tree, json_text_format format,
                          std::vector<json_char> &buffer, size_t textLength)
{
    const size_t size = library.measure(tree, format);
    if (size > buffer.size()) {
        buffer.resize(size);
    }
    library.serialize(buffer.data(), tree, format);
    return textLength;
}

size_t serializeAlloc(const OurLibrary &library, json_value *tree, json_text_format format)
{
    size_t length = 0;
    json_char *text = library.serializeAlloc(tree, format, &length);
    std::free(text);
    return length;
}

size_t serializeTo(const OurLibrary &library, json_value *tree, json_text_format format,
                   ReusedText &text)
{
    text.length = 0;
    library.serializeTo(tree, format, appendPiece, &text);
    return text.length;
}

const OurLibrary &todayLibrary()
{
    static const OurLibrary library = {
        "ours",
        json_builder_extra,
        json_measure_ex,
        json_serialize_ex,
        json_serialize_alloc,
        json_serialize_to,
        json_builder_free,
    };
    return library;
}

} // namespace bench
