// What the stand-in skin engines (DLLs the real program loads) note of the
// program: lines in files beside their own DLL, for the test that reads them.
#pragma once

#include <string>

// Appends `line` and a line break to `fileName` in the folder of the module
// that holds this code.
void RecordBeside(const char* fileName, const std::string& line);
