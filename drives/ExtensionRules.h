// How a file is judged by its name's extension and its attributes: pure rules
// on texts that come from a stick, free of windows.h.
#pragma once

#include "framework/PlatformTypes.h"

#include <cstddef>
#include <string>

// 0 = not classified; 1..27 in the order the extensions are tested.
enum ExtensionCode {
    ExtNone = 0,
    ExtExe = 1, ExtCom, ExtDll, ExtHtml, ExtBat, ExtInf, ExtPif, ExtReg, ExtLnk,
    ExtScr = 10, ExtAsp, ExtJs, ExtVbs, ExtWsf, ExtWsh, ExtAspx, ExtHtt, ExtHtm,
    ExtHtx = 19, ExtJsp, ExtJse, ExtWs, ExtWsc, ExtVb, ExtVbe, ExtCmd, ExtHta,
    ExtLast = ExtHta
};

// The longest path handed to the file system: the path room less the terminator.
constexpr size_t MaxPathLength = PlatformPathRoom - 1;

// True when `a` and `b` are both exactly `length` bytes long and match byte
// by byte, a byte matching one equal to it or differing by 32 (bytes taken as
// signed 8-bit values, so ASCII letters match regardless of case and an
// underscore matches a question mark). Reads at most length + 1 bytes of each.
bool SameTextNoCase(const char* a, const char* b, size_t length);
// The same on wide text (UTF-16 code units as the platform lists names): two
// ASCII units match by the byte rule above, any other unit only itself. On
// ASCII texts both forms agree.
bool SameTextNoCase(const wchar_t* a, const wchar_t* b, size_t length);

// The extension code of a path text of `length` bytes with the given file
// attributes (AttributesUnknown when they cannot be read).
// The wide forms judge a name as the platform lists it, whatever its letters
// (a name is never cut to '?' first); on ASCII names they give the same code.
// The extension is what follows the last dot: a U+202E before it changes how
// the name reads, not its code.
ExtensionCode ClassifyPathText(const char* path, size_t length, FileAttributes attributes);
ExtensionCode ClassifyPathText(const wchar_t* path, size_t length, FileAttributes attributes);
ExtensionCode ClassifyPathText(const std::wstring& path, FileAttributes attributes);

// Root directory of a drive: every ".inf", and every hidden file of any other
// classified extension. Verdict "Risky".
bool IsRootThreat(ExtensionCode code, FileAttributes attributes);
// Every folder of a drive: script-like extensions always; .exe, .dll, .html,
// .inf, .aspx and .htm only when hidden. Verdict "Suspicious".
bool IsDeepScanThreat(ExtensionCode code, FileAttributes attributes);
// Among a process's modules, the first that is an ".exe" is its program file.
inline bool IsExecutableModule(ExtensionCode code)
{
    return code == ExtExe;
}
