// A stand-in for the outside skin engine: records each call, one line each,
// in skin-calls.txt beside itself.
#include "support/RecordBeside.h"

#include <windows.h>

#include <string>

namespace {

void Record(const std::string& line, const char* fileName = "skin-calls.txt")
{
    RecordBeside(fileName, line);
}

} // namespace

extern "C" __declspec(dllexport) void __cdecl InitSkinLoad(unsigned threadId)
{
    Record("InitSkinLoad " + std::to_string(threadId));
    // A look inside the program while it starts: its error mode.
    Record(std::to_string(GetErrorMode()), "error-mode.txt");
}

extern "C" __declspec(dllexport) void __cdecl LoadSkin(const char* path)
{
    Record(std::string("LoadSkin ") + (path != nullptr ? path : "(null)"));
}

extern "C" __declspec(dllexport) void __cdecl ExitSkin()
{
    Record("ExitSkin");
}
