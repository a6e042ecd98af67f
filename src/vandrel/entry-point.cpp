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

/* Exported under its plain name; the banner is written only when a host calls
 * it, never on load. */
VANDREL_API int main(int, char **)
{
    logVersionBanner();
    return 0;
}
