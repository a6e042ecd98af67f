/* JsonData: the record, its loaders and the library's entry function. */
#include "JsonData.h"

#include "qvlog.h"

JsonData::JsonData() = default;
JsonData::~JsonData() = default;

void JsonData::AddString(std::string, std::string) {}
void JsonData::AddInt(std::string, int32_t) {}
void JsonData::AddObject(std::string, JsonData *) {}
void JsonData::AddArray(std::string, std::vector<std::string>) {}
void JsonData::AddArray(std::string, std::vector<JsonData *> *) {}
const char *JsonData::GetString(const char *) { return ""; }
int32_t JsonData::GetInt(const char *) { return -1; }
JsonData *JsonData::GetObject(const char *) { return nullptr; }
std::vector<std::string> *JsonData::GetArray(const char *) { return nullptr; }
std::vector<JsonData *> *JsonData::GetArrayObject(const char *) { return nullptr; }
int32_t JsonData::parseJsonFile(const char *) { return -1; }
int32_t JsonData::parseJsonContents(const char *, uint32_t) { return -1; }
void JsonData::Parse(json_value *) {}

namespace {

void logVersionBanner()
{
    qv_log_info("Init %s, Version %s, Build at %s %s\n", "vandrel", "1.0.0.1", __DATE__, __TIME__);
}

} // namespace

/* Exported under its plain name; the banner is written only when a host calls
 * it, never on load. */
VANDREL_API int main(int, char **)
{
    logVersionBanner();
    return 0;
}
