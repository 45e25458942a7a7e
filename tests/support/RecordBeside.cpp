/*
 * Appends a line to a named file in the folder of the module holding this code, which may be a DLL
 * rather than the program.
 */
#include "support/RecordBeside.h"

#include <windows.h>

#include <cstdio>

namespace {

HMODULE ThisModule()
{
    HMODULE module = nullptr;
    // The address of this function names its module; the flag leaves its reference count alone, so
    // nothing needs freeing.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

} // namespace

void RecordBeside(const char* fileName, const std::string& line)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(ThisModule(), path, sizeof path);
    std::string log = path;
    log.resize(log.find_last_of('\\') + 1);
    log += fileName;
    if (FILE* file = std::fopen(log.c_str(), "ab")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}
