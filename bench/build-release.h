#ifndef VANDREL_BENCH_BUILD_RELEASE_H
#define VANDREL_BENCH_BUILD_RELEASE_H

namespace bench {

/* Registers "build/twitter/<builder>": a copy of twitter.json built value by
 * value and released. */
void registerBuildRelease();

} // namespace bench

#endif
