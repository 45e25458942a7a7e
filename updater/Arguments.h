// The updater's command line and the restart of the main program.
#pragma once

#include <string>
#include <vector>

// Splits the argument string at single spaces. Only the first 128 characters
// are looked at: a longer string loses its unfinished last argument. The
// character after a space is never a separator, so two spaces put a leading
// space into the next argument, and a trailing space adds an empty one.
void SplitArguments(const std::string& arguments, std::vector<std::string>* list);

// The main program's file name, restarted whenever the updater's window closes.
extern const char MainProgramFileName[];
// Its command line: the full path in quotes, as a folder may hold spaces.
std::string RestartCommandLine(const std::string& programFolder);
