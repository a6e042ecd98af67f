/* The library's own entry function and its version banner. */
#include "log-capture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <regex>

namespace {

using EntryFunction = int (*)(int, char **);

/* The library's main; this executable's own main would shadow a direct call. */
EntryFunction libraryMain()
{
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so no second copy comes
    // in.
    void *library = dlopen(VANDREL_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(library, nullptr) << dlerror();
    if (library == nullptr)
        return nullptr;
    auto entry = reinterpret_cast<EntryFunction>(dlsym(library, "main"));
    // This drops just the reference dlopen took; the library stays loaded and the pointer remains
    // usable.
    dlclose(library);
    return entry;
}

TEST(EntryFunction, LoadingTheLibraryWritesNoBanner)
{
    EXPECT_EQ(infoLinesAtStartup(), 0u);
}

TEST(EntryFunction, EachCallWritesTheBannerOnce)
{
    EntryFunction entry = libraryMain();
    ASSERT_NE(entry, nullptr);
    // Clears earlier lines, so the count of three belongs to the calls below.
    takeInfoLines();
    char program[] = "host";
    char *arguments[] = {program, nullptr};
    EXPECT_EQ(entry(1, arguments), 0);
    EXPECT_EQ(entry(0, nullptr), 0);
    // The argument count and a null argument array must not matter.
    EXPECT_EQ(entry(-1, nullptr), 0);
    std::vector<LoggedLine> lines = takeInfoLines();
    ASSERT_EQ(lines.size(), 3u);
    // The day is padded with a space, as in "Jan  5", hence the space in its first character
    // class.
    const std::regex banner(
        "Init vandrel, Version 1\\.0\\.0\\.1, Build at "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4} "
        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\n");
    for (const LoggedLine &line : lines) {
        EXPECT_EQ(line.format, "Init %s, Version %s, Build at %s %s\n");
        EXPECT_TRUE(std::regex_match(line.text, banner)) << line.text;
    }
    EXPECT_TRUE(takeErrorLines().empty());
}

} // namespace
