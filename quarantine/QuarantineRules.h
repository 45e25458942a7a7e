// The pure rules of the quarantine store, free of windows.h: the quarantine
// file's header, the scrambling of its content, and which names and origins a
// restore may write to. A quarantine file is only a file: whoever can write
// into the folder can store any bytes in it.
//
// A quarantine file ("<name>.tw") holds the signature, the origin path, CR LF,
// then every byte of the source increased by ScrambleShift modulo 256. The
// header ends at the first CR LF: a path holds neither byte.
#pragma once

#include <cstddef>

constexpr char QuarantineSignature[] = "tarnwick";
constexpr size_t QuarantineSignatureLength = sizeof QuarantineSignature - 1;
// Moves every ASCII byte but 0x7F into the upper half, so a scrambled script
// holds no text; not its own inverse, so the two directions cannot be mixed up.
constexpr unsigned char ScrambleShift = 0x81;

// Room of the path buffers of the store (origin, quarantine folder and file,
// file name part): 255 characters and the terminator.
constexpr size_t QuarantinePathLength = 256;
// The longest header: signature, a 255-character origin, CR LF.
constexpr size_t QuarantineHeaderMaxLength = QuarantineSignatureLength + QuarantinePathLength - 1 + 2;

// The header for `origin` in `header` (QuarantineHeaderMaxLength bytes); its
// length, or 0 with `header` untouched when the origin is empty, does not fit
// the path buffer, or holds a CR or LF byte (it could not be read back).
size_t MakeQuarantineHeader(const char* origin, unsigned char* header);

// The length of the origin in a header that begins `data` (`length` bytes
// read), or false when the bytes are no header: signature (exact), an origin
// that fits the path buffer and holds no line end, CR LF.
bool ParseQuarantineHeader(const unsigned char* data, size_t length, size_t* originLength);

// Adds `add` to every byte modulo 256: ScrambleShift scrambles, 256 less it
// restores.
void ShiftBytes(unsigned char* data, size_t length, unsigned char add);

// The rule for a stored origin that a restore may write to: a drive letter, a
// colon and a backslash, then no '/', ':' (a stream), control character, ".."
// part or part that names a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM0-9, LPT0-9 and COM or LPT with a superscript 1-3, in any case, with or
// without an extension).
bool IsRestorableOrigin(const char* origin);
// The rule for the name a restore gives a file on the desktop: not empty, no
// separator of either kind, no ':' or control character, not "." or "..", no
// device.
bool IsPlainFileName(const char* name);

// The text after the last backslash of `path`, in `name` (QuarantinePathLength
// bytes); false when the path has no backslash or the name does not fit.
bool GetFileNamePart(const char* path, char* name);

// Where a restore puts a file whose origin cannot be written: `desktopFolder`
// (with or without trailing backslash), then the origin's file name, in
// `target` (QuarantinePathLength bytes). False, with `target` untouched, when
// there is no desktop folder, the name is not one IsPlainFileName accepts, or
// the path does not fit.
bool MakeDesktopTarget(const char* desktopFolder, const char* origin, char* target);

// The quarantine file name number `number` (1: "<name>.tw", n > 1:
// "<name>(n).tw") in `folder`, written to `path` (QuarantinePathLength bytes);
// false when it does not fit.
bool MakeQuarantinePath(const char* folder, const char* name, unsigned number, char* path);
