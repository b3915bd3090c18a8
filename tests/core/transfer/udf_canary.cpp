// A code module as an archive's database may name it (an external function,
// UDF): when the engine loads it, it writes the file that T6_CANARY_FILE
// names, so that a test sees whether it was loaded at all.
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void Loaded()
{
    if (const char* path = std::getenv("T6_CANARY_FILE")) {
        if (std::FILE* f = std::fopen(path, "w")) {
            std::fputs("geladen\n", f);
            std::fclose(f);
        }
    }
}

} // namespace

extern "C" int kanarie(const int* value)
{
    return value ? *value : 0;
}
