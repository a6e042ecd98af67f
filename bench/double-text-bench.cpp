/* The "%g" formatter against std::to_chars and snprintf, and the exact
 * formatter against std::to_chars' shortest, on values shaped like the
 * coordinates of canada.json and on values spread over the fast range. Both
 * formatters are internal to the library: this benchmark links the text
 * primitives. */
#include "double-text.h"
#include "exact-double-text.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr size_t value_count = 4096;

/* Longitudes and latitudes with seventeen significant digits. */
std::vector<double> coordinates()
{
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> degrees(-180.0, 180.0);
    std::vector<double> values(value_count);
    for (double &value : values)
        value = degrees(random);
    return values;
}

/* Magnitudes from 1e-17 to 1e27, signs mixed. */
std::vector<double> magnitudes()
{
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-17, 27);
    std::vector<double> values(value_count);
    for (double &value : values) {
        value = unit(random) * std::pow(10.0, exponent(random));
        if (random() & 1)
            value = -value;
    }
    return values;
}

void run(benchmark::State &state, const std::vector<double> &values,
         size_t (*format)(char *, double))
{
    char text[64];
    size_t bytes = 0;
    for (auto _ : state) {
        for (double value : values) {
            bytes += format(text, value);
            benchmark::DoNotOptimize(text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
    benchmark::DoNotOptimize(bytes);
}

size_t ours(char *text, double value)
{
    return format_double_g(text, value);
}

/* What the measure calls: the length alone. */
size_t ours_length(char *, double value)
{
    return double_g_length(value);
}

size_t to_chars_general_6(char *text, double value)
{
    return static_cast<size_t>(
        std::to_chars(text, text + 64, value, std::chars_format::general, 6).ptr - text);
}

size_t exact(char *text, double value)
{
    return format_double_exact(text, value);
}

size_t exact_length(char *, double value)
{
    return double_exact_length(value);
}

size_t to_chars_shortest(char *text, double value)
{
    return static_cast<size_t>(std::to_chars(text, text + 64, value).ptr - text);
}

size_t printf_g(char *text, double value)
{
    return static_cast<size_t>(std::snprintf(text, 64, "%g", value));
}

void double_coordinates(benchmark::State &state, size_t (*format)(char *, double))
{
    run(state, coordinates(), format);
}

void double_magnitudes(benchmark::State &state, size_t (*format)(char *, double))
{
    run(state, magnitudes(), format);
}

} // namespace

BENCHMARK_CAPTURE(double_coordinates, ours, ours);
BENCHMARK_CAPTURE(double_coordinates, ours_length, ours_length);
BENCHMARK_CAPTURE(double_coordinates, to_chars, to_chars_general_6);
BENCHMARK_CAPTURE(double_coordinates, snprintf, printf_g);
BENCHMARK_CAPTURE(double_magnitudes, ours, ours);
BENCHMARK_CAPTURE(double_magnitudes, ours_length, ours_length);
BENCHMARK_CAPTURE(double_magnitudes, to_chars, to_chars_general_6);
BENCHMARK_CAPTURE(double_magnitudes, snprintf, printf_g);
BENCHMARK_CAPTURE(double_coordinates, exact, exact);
BENCHMARK_CAPTURE(double_coordinates, exact_length, exact_length);
BENCHMARK_CAPTURE(double_coordinates, to_chars_shortest, to_chars_shortest);
BENCHMARK_CAPTURE(double_magnitudes, exact, exact);
BENCHMARK_CAPTURE(double_magnitudes, exact_length, exact_length);
BENCHMARK_CAPTURE(double_magnitudes, to_chars_shortest, to_chars_shortest);

BENCHMARK_MAIN();
