/* Parses the input with the builder extension, writes it in the format that
 * the first bytes pick, holds the measure to the text and reads the text back
 * into the same tree; then once more with exact doubles and valid JSON, whose
 * doubles must read back bit for bit. */
#include "tree-checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run_without_leaking([&] {
        ByteReader input(data, size);
        json_text_format format = take_format(input);
        json_value *tree = parse_with_extension(input.rest());
        if (tree == nullptr)
            return;
        check_builder_tree(tree);
        check_reads_back(tree, require_text_contract(tree, format), format);
        format.format_bits |= json_fmt_exact_doubles | json_fmt_valid_json;
        check_reads_back(tree, require_text_contract(tree, format), format);
        json_builder_free(tree);
    });
    return 0;
}
