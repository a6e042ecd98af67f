#include "baseline.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace bench {

namespace {

const char *baselinePath()
{
    const char *path = std::getenv("VANDREL_BENCH_BASELINE");
    return path && *path ? path : nullptr;
}

[[noreturn]] void cannotLoad(const char *path, const char *why)
{
    std::fprintf(stderr, "vandrel-bench: baseline %s: %s\n", path, why);
    std::exit(2);
}

template <typename Function>
void resolve(void *handle, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(handle, name));
}

/* Local binding keeps its names from answering today's library's lookups,
 * and -Bsymbolic-functions, with which the library links, keeps its own
 * calls inside it. Never closed: its trees live until exit. */
std::unique_ptr<OurLibrary> loadBaseline(const char *path)
{
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        cannotLoad(path, dlerror());
    }
    auto library = std::make_unique<OurLibrary>();
    library->rowPrefix = "baseline_ours";
    const auto *builderExtra = static_cast<const size_t *>(dlsym(handle, "json_builder_extra"));
    resolve(handle, "json_measure_ex", library->measure);
    resolve(handle, "json_serialize_ex", library->serialize);
    resolve(handle, "json_serialize_alloc", library->serializeAlloc);
    resolve(handle, "json_serialize_to", library->serializeTo);
    resolve(handle, "json_builder_free", library->release);
    if (!builderExtra || !library->measure || !library->serialize || !library->release) {
        cannotLoad(path, "no json_builder_extra, json_measure_ex, json_serialize_ex or "
                         "json_builder_free");
    }
    library->builderExtra = *builderExtra;
    return library;
}

} // namespace

const OurLibrary *baselineLibrary()
{
    static const std::unique_ptr<OurLibrary> library =
        baselinePath() ? loadBaseline(baselinePath()) : nullptr;
    return library.get();
}

} // namespace bench
