// The pure rules of the quarantine store, free of windows.h: the quarantine
// file's header, the scrambling of its content, and which names and origins a
// restore may write to. A quarantine file is only a file: whoever can write
// into the folder can store any bytes in it.
//
// A quarantine file ("<name>.tw") holds the signature, the origin path, CR LF,
// then every byte of the source increased by ScrambleShift modulo 256. The
// header ends at the first CR LF: a path holds neither byte.
//
// The origin is stored in one of two forms. An origin of ASCII characters that
// fits the old 255-byte buffer is stored as its bytes, as every older version
// wrote and reads it. Any other origin (non-ASCII names, paths of 256
// characters and more) is stored as a zero byte, then the origin in UTF-8.
// The zero byte is what no older file can carry there (its origin came from a
// zero-terminated text), so the two forms never mix, and an older version
// reads a marked origin as empty and restores nothing. UTF-8 rather than the
// ANSI code page because it holds every name exactly, whatever the code page
// of the PC that restores it.
#pragma once

#include <cstddef>
#include <string>

constexpr char QuarantineSignature[] = "tarnwick";
constexpr size_t QuarantineSignatureLength = sizeof QuarantineSignature - 1;
// Moves every ASCII byte but 0x7F into the upper half, so a scrambled script
// holds no text; not its own inverse, so the two directions cannot be mixed up.
constexpr unsigned char ScrambleShift = 0x81;

// Room of the path buffers of the store (origin, quarantine folder and file,
// file name part): 255 characters and the terminator.
constexpr size_t QuarantinePathLength = 256;
// The longest header of the plain form: signature, a 255-character origin, CR LF.
constexpr size_t QuarantineHeaderMaxLength = QuarantineSignatureLength + QuarantinePathLength - 1 + 2;

// Room of a wide path (origin, restore target): the platform's longest path
// and the terminator.
constexpr size_t QuarantineWidePathLength = 32768;
// What follows the signature in a header whose origin is UTF-8.
constexpr unsigned char QuarantineUtf8Marker = 0x00;
// The longest header of the marked form: at most three UTF-8 bytes per unit.
constexpr size_t QuarantineWideHeaderMaxLength =
    QuarantineSignatureLength + 1 + 3 * (QuarantineWidePathLength - 1) + 2;

// The header for `origin` in `header` (QuarantineHeaderMaxLength bytes); its
// length, or 0 with `header` untouched when the origin is empty, does not fit
// the path buffer, or holds a CR or LF byte (it could not be read back).
size_t MakeQuarantineHeader(const char* origin, unsigned char* header);
// The header for a wide origin, in the plain form when it is ASCII and fits
// it, else in the marked form; empty when the origin is empty, longer than
// QuarantineWidePathLength - 1 units, or holds a zero, CR or LF unit.
std::string MakeQuarantineHeader(const std::wstring& origin);

// The length of the origin in a header that begins `data` (`length` bytes
// read), or false when the bytes are no header: signature (exact), an origin
// that fits the path buffer and holds no line end, CR LF.
bool ParseQuarantineHeader(const unsigned char* data, size_t length, size_t* originLength);

// A header read by the store: which form, and its origin.
struct QuarantineHeader {
    size_t length = 0;      // bytes up to and including CR LF
    bool marked = false;    // the origin was stored in UTF-8
    std::string plainOrigin; // plain form: the bytes, up to a zero byte, in the ANSI code page
    std::wstring origin;    // marked form: the origin
};
// Either form of header at the start of `data`; false, with `header`
// untouched, when the bytes are no header of either form. A marked origin
// must be non-empty UTF-8 as MakeQuarantineHeader writes it.
bool ParseQuarantineHeader(const unsigned char* data, size_t length, QuarantineHeader* header);

// Adds `add` to every byte modulo 256: ScrambleShift scrambles, 256 less it
// restores.
void ShiftBytes(unsigned char* data, size_t length, unsigned char add);

// The rule for a stored origin that a restore may write to: a drive letter, a
// colon and a backslash, then no '/', ':' (a stream), control character, ".."
// part or part that names a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM0-9, LPT0-9 and COM or LPT with a superscript 1-3, in any case, with or
// without an extension). It fits QuarantineWidePathLength units.
bool IsRestorableOrigin(const wchar_t* origin);
// The rule for the name a restore gives a file on the desktop: not empty, no
// separator of either kind, no ':' or control character, not "." or "..", no
// device.
bool IsPlainFileName(const wchar_t* name);

// The text after the last backslash of `path`, in `name` (QuarantinePathLength
// units); false when the path has no backslash or the name does not fit.
bool GetFileNamePart(const wchar_t* path, wchar_t* name);

// Where a restore puts a file whose origin cannot be written: `desktopFolder`
// (with or without trailing backslash), then the origin's file name, in
// `target`. False, with `target` untouched, when there is no desktop folder,
// the name is not one IsPlainFileName accepts, or the path does not fit
// QuarantineWidePathLength.
bool MakeDesktopTarget(const std::wstring& desktopFolder, const wchar_t* origin, std::wstring* target);

// The quarantine file name number `number` (1: "<name>.tw", n > 1:
// "<name>(n).tw") in `folder`, written to `path`; false when it does not fit
// QuarantineWidePathLength.
bool MakeQuarantinePath(const std::wstring& folder, const std::wstring& name, unsigned number, std::wstring* path);
