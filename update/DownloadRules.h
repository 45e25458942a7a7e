// The pure rules of a download, free of windows.h: the numbers and the hash
// text a server sends.
#pragma once

#include <string>

// 64 hexadecimal digits, either case.
bool IsSha256Text(const std::string& text);
// The announced length from a Content-Length text: decimal digits only and
// no overflow; false, with `length` untouched, otherwise.
bool ParseContentLength(const std::string& text, unsigned long long* length);
// Percent of `length` received, 0..100; -1 when no length is known.
int ProgressPercent(unsigned long long received, unsigned long long length);
