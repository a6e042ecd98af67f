/* The library's entry function and its version banner. An object of its own,
 * so that a program linking the static library takes it only when it has no
 * main of its own. */
#include "qvlog.h"
#include "vandrel-api.h"
#include "vandrel-version.h"

namespace {

void logVersionBanner()
{
    qv_log_info("Init %s, Version %s, Build at %s %s\n", "vandrel", VANDREL_VERSION, __DATE__,
                __TIME__);
}

} // namespace

/* The GNU linkers (bfd and gold) warn when a program's reference to main is
 * met by this definition: a program whose own main went missing, or a test
 * that links gtest_main after the library. A non-allocated section survives
 * --gc-sections and strip and loads no bytes. */
asm(".pushsection .gnu.warning.main, \"\", %progbits\n"
    ".string \"main comes from libvandrel, whose main only logs its version banner\"\n"
    ".popsection\n");

/* Exported under its plain name; the banner is written only when a host calls
 * it, never on load. */
VANDREL_API int main(int, char **)
{
    logVersionBanner();
    return 0;
}
