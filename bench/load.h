#ifndef VANDREL_BENCH_LOAD_H
#define VANDREL_BENCH_LOAD_H

namespace bench {

/* Registers "load/<document>/<reader>": JsonData::parseJsonContents against
 * json_parse alone, jsoncpp and nlohmann-json reading the same bytes. */
void registerLoads();

} // namespace bench

#endif
