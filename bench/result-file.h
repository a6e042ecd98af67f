/* The one argument of the measuring programs beside the benchmark binary:
 * the file their figures go to. */
#ifndef VANDREL_BENCH_RESULT_FILE_H
#define VANDREL_BENCH_RESULT_FILE_H

#include <cstdio>

namespace bench {

/* The file named by the only argument, open for writing; null, with a
 * message, when there is no such argument or it cannot be written. */
inline FILE *openResultFile(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.json\n", argc > 0 ? argv[0] : "bench");
        return nullptr;
    }
    FILE *out = std::fopen(argv[1], "w");
    if (!out) {
        std::perror(argv[1]);
    }
    return out;
}

} // namespace bench

#endif
