// The judgement of a stick's root, shared by the resident shield and the
// console scanner: the root is listed once, each entry judged by the root rule
// and each shortcut by the shortcut rule.
#pragma once

#include <string>
#include <vector>

struct RootThreat {
    std::wstring name;
    // Judged by the shortcut rule, and the hidden entries of the root it stood
    // in for (what recovery shows again once it is gone).
    bool shortcut = false;
    std::vector<std::wstring> stoodFor;
};

// Lists `root` ("E:\" or a folder ending in a backslash) and appends its
// threats in listing order. False, with nothing appended, when the root cannot
// be listed. The hidden entries a shortcut stood in for never include another
// threat of the root. Shortcuts are read through the shell: COM is started on
// the calling thread for the first one, unless the thread already has it, and
// then stays started until the thread ends.
bool JudgeStickRoot(const std::wstring& root, std::vector<RootThreat>* threats);
