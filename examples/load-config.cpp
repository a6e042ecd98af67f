/* Loads a device configuration into a JsonData and prints what it looks up:
 * plain members, a nested object and a list of objects. */
#include "JsonData.h"

#include <cstdio>
#include <vector>

namespace {

void printNetwork(JsonData *network)
{
    if (network == nullptr) {
        std::printf("network: none\n");
        return;
    }
    std::printf("network: %s:%d\n", network->GetString("host"), network->GetInt("port"));
    JsonData *tls = network->GetObject("tls");
    if (tls != nullptr)
        std::printf("  tls: ca %s, verify %d\n", tls->GetString("ca"), tls->GetInt("verify"));
}

void printTags(const std::vector<std::string> *tags)
{
    std::printf("tags:");
    if (tags != nullptr) {
        for (const std::string &tag : *tags)
            std::printf(" %s", tag.c_str());
    }
    std::printf("\n");
}

void printChannels(const std::vector<JsonData *> *channels)
{
    if (channels == nullptr) {
        std::printf("channels: none\n");
        return;
    }
    std::printf("channels: %zu\n", channels->size());
    for (JsonData *channel : *channels) {
        std::printf("  #%d %s [%s]", channel->GetInt("id"), channel->GetString("name"),
                    channel->GetString("unit"));
        JsonData *limits = channel->GetObject("limits");
        if (limits != nullptr)
            std::printf(" limits %d..%d", limits->GetInt("low"), limits->GetInt("high"));
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : VANDREL_EXAMPLES_DIR "/config.json";
    auto *config = new JsonData;
    if (config->parseJsonFile(path) != 0) {
        std::fprintf(stderr, "load-config: cannot load %s\n", path);
        delete config;
        return 1;
    }
    std::printf("device: %s, firmware %s\n", config->GetString("device"),
                config->GetString("firmware"));
    std::printf("interval: %d s, calibration %s, enabled %s\n", config->GetInt("interval"),
                config->GetString("calibration"), config->GetString("enabled"));
    std::printf("missing: \"%s\" / %d\n", config->GetString("location"), config->GetInt("retries"));
    printNetwork(config->GetObject("network"));
    printTags(config->GetArray("tags"));
    printChannels(config->GetArrayObject("channels"));
    delete config; // releases every nested record and list
    return 0;
}
