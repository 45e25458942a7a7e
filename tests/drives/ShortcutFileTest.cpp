// Shortcut files made by the shell's own link object, read back as the rule
// needs them, and a stick's root judged with them in it.
#include "drives/RootJudgement.h"
#include "drives/ShortcutFile.h"
#include "framework/Strings.h"
#include "support/Shortcut.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class ComScope {
public:
    ComScope() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComScope() { CoUninitialize(); }
};

std::wstring SystemProgram(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\" + name;
}

// The Control Panel as the shell names it: an IDList of no file-system object.
PIDLIST_ABSOLUTE ControlPanelIdList()
{
    PIDLIST_ABSOLUTE idList = nullptr;
    if (FAILED(SHParseDisplayName(L"::{26EE0668-A00A-44D7-9371-BEB064C98683}", nullptr, &idList, 0, nullptr)) &&
        FAILED(SHParseDisplayName(L"::{21EC2020-3AEA-1069-A2DD-08002B30309D}", nullptr, &idList, 0, nullptr)))
        return nullptr;
    return idList;
}

bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(ReadShortcutFacts, WhatTheShortcutStartsOrWhyItCannotBeTold)
{
    ComScope com;
    TempFolder folder;
    const std::wstring root = WideFromAnsi(folder.Path());

    // Only an IDList, to the command interpreter: resolved through it.
    PIDLIST_ABSOLUTE cmd = ILCreateFromPathW(SystemProgram(L"cmd.exe").c_str());
    ASSERT_NE(nullptr, cmd);
    ASSERT_TRUE(SaveShortcut(root + L"cmd.lnk", L"", L"/c start x.vbe", cmd));
    ILFree(cmd);
    ShortcutFacts facts = ReadShortcutFacts(root + L"cmd.lnk");
    EXPECT_EQ(ShortcutRead::Read, facts.read);
    EXPECT_TRUE(SameNoCase(SystemProgram(L"cmd.exe"), facts.target)) << std::string(facts.target.begin(), facts.target.end());
    EXPECT_EQ(L"/c start x.vbe", facts.arguments);

    // A Control Panel item points to no file.
    PIDLIST_ABSOLUTE panel = ControlPanelIdList();
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(SaveShortcut(root + L"panel.lnk", L"", L"", panel));
    CoTaskMemFree(panel);
    facts = ReadShortcutFacts(root + L"panel.lnk");
    EXPECT_EQ(ShortcutRead::NotAFileSystemTarget, facts.read);
    EXPECT_EQ(L"", facts.target);

    // Long texts are read whole or refused, never cut or garbled (Wine's
    // link object hands back a garbled path over 260 characters).
    const std::wstring longTarget = L"C:\\" + std::wstring(300, L'd') + L"\\tool.exe";
    const std::wstring longArguments = std::wstring(2000, L'a');
    ASSERT_TRUE(SaveShortcut(root + L"long.lnk", longTarget, longArguments));
    facts = ReadShortcutFacts(root + L"long.lnk");
    if (facts.read == ShortcutRead::Read) {
        EXPECT_EQ(longTarget, facts.target);
        EXPECT_EQ(longArguments, facts.arguments);
    } else {
        EXPECT_EQ(L"", facts.target);
    }

    // The stick under the letter of another PC.
    ASSERT_TRUE(SaveShortcut(root + L"other.lnk", L"F:\\x.vbe", L""));
    facts = ReadShortcutFacts(root + L"other.lnk");
    EXPECT_EQ(ShortcutRead::Read, facts.read);
    EXPECT_TRUE(SameNoCase(L"F:\\x.vbe", facts.target)) << std::string(facts.target.begin(), facts.target.end());

    // Bytes that are no shortcut, and no file at all.
    ASSERT_TRUE(WriteTestFile(folder / "broken.lnk", std::string("L\0\0\0garbage", 11)));
    EXPECT_EQ(ShortcutRead::Unreadable, ReadShortcutFacts(root + L"broken.lnk").read);
    EXPECT_EQ(ShortcutRead::Unreadable, ReadShortcutFacts(root + L"missing.lnk").read);
}

// One reader for a root's shortcuts reads each as if it were read alone:
// nothing of one shortcut (its arguments, its IDList) is carried into the
// next, whatever the order of kinds.
TEST(CShortcutReader, EachShortcutAsIfReadAlone)
{
    ComScope com;
    TempFolder folder;
    const std::wstring root = WideFromAnsi(folder.Path());
    PIDLIST_ABSOLUTE cmd = ILCreateFromPathW(SystemProgram(L"cmd.exe").c_str());
    ASSERT_NE(nullptr, cmd);
    ASSERT_TRUE(SaveShortcut(root + L"1 cmd.lnk", L"", L"/c start x.vbe", cmd));
    ILFree(cmd);
    ASSERT_TRUE(SaveShortcut(root + L"2 notepad.lnk", SystemProgram(L"notepad.exe"), L""));
    PIDLIST_ABSOLUTE panel = ControlPanelIdList();
    ASSERT_NE(nullptr, panel);
    ASSERT_TRUE(SaveShortcut(root + L"3 panel.lnk", L"", L"", panel));
    CoTaskMemFree(panel);
    ASSERT_TRUE(SaveShortcut(root + L"4 long.lnk", L"C:\\" + std::wstring(300, L'd') + L"\\tool.exe", std::wstring(2000, L'a')));
    ASSERT_TRUE(SaveShortcut(root + L"5 other.lnk", L"F:\\x.vbe", L"Photos"));
    ASSERT_TRUE(WriteTestFile(folder / "6 broken.lnk", std::string("L\0\0\0garbage", 11)));
    ASSERT_TRUE(SaveShortcut(root + L"7 letter.lnk", L"C:\\users\\Public\\letter.txt", L""));

    struct Expected {
        const wchar_t* name;
        ShortcutRead read;
        const wchar_t* arguments;
    };
    // The long one is read whole or refused, as each link object can.
    const Expected expected[] = {
        {L"1 cmd.lnk", ShortcutRead::Read, L"/c start x.vbe"},
        {L"2 notepad.lnk", ShortcutRead::Read, L""},
        {L"3 panel.lnk", ShortcutRead::NotAFileSystemTarget, L""},
        {L"4 long.lnk", ShortcutRead::TooLong, nullptr},
        {L"5 other.lnk", ShortcutRead::Read, L"Photos"},
        {L"6 broken.lnk", ShortcutRead::Unreadable, L""},
        {L"2 notepad.lnk", ShortcutRead::Read, L""},
        {L"missing.lnk", ShortcutRead::Unreadable, L""},
        {L"7 letter.lnk", ShortcutRead::Read, L""},
    };
    const CShortcutReader reader;
    for (const Expected& e : expected) {
        const std::string label(e.name, e.name + std::wcslen(e.name));
        const ShortcutFacts facts = reader.Read(root + e.name);
        const ShortcutFacts alone = ReadShortcutFacts(root + e.name);
        EXPECT_EQ(alone.read, facts.read) << label;
        EXPECT_EQ(alone.target, facts.target) << label;
        EXPECT_EQ(alone.arguments, facts.arguments) << label;
        if (e.arguments != nullptr) {
            EXPECT_EQ(e.read, facts.read) << label;
            EXPECT_EQ(e.arguments, facts.arguments) << label;
        }
        EXPECT_EQ(facts.read == ShortcutRead::Read, !facts.target.empty()) << label;
    }
}

// A stick's root with the worm's shortcuts beside ordinary ones: the threats
// are the worm's, and the hidden folder is what recovery would show again.
TEST(JudgeStickRoot, WormShortcutsFailClosedOrdinaryOnesStay)
{
    ComScope com;
    TempFolder folder;
    const std::wstring root = WideFromAnsi(folder.Path());
    ASSERT_TRUE(CreateDirectoryW((root + L"Photos").c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW((root + L"Photos").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(WriteTestFile(folder / "x.vbe", "#@~^", FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteTestFile(folder / "letter.txt", "dear friend"));
    ASSERT_TRUE(SaveShortcut(root + L"Photos.lnk", SystemProgram(L"cmd.exe"), L"/c start x.vbe&start explorer Photos"));
    PIDLIST_ABSOLUTE cmd = ILCreateFromPathW(SystemProgram(L"cmd.exe").c_str());
    ASSERT_TRUE(SaveShortcut(root + L"Holiday.lnk", L"", L"/c start x.vbe", cmd));
    ILFree(cmd);
    PIDLIST_ABSOLUTE panel = ControlPanelIdList();
    ASSERT_TRUE(SaveShortcut(root + L"Settings.lnk", L"", L"", panel));
    CoTaskMemFree(panel);
    ASSERT_TRUE(WriteTestFile(folder / "Game.lnk", "not a shortcut"));
    ASSERT_TRUE(SaveShortcut(root + L"Notepad.lnk", SystemProgram(L"notepad.exe"), L""));
    ASSERT_TRUE(SaveShortcut(root + L"Letter.lnk", L"C:\\users\\Public\\letter.txt", L""));
    // A folder named like a shortcut is no shortcut.
    ASSERT_TRUE(CreateDirectoryW((root + L"Folder.lnk").c_str(), nullptr));

    std::vector<RootThreat> threats;
    ASSERT_TRUE(JudgeStickRoot(root, &threats));
    std::vector<std::wstring> names;
    for (const RootThreat& threat : threats)
        names.push_back(threat.name);
    std::sort(names.begin(), names.end());
    const std::vector<std::wstring> expected = {L"Game.lnk", L"Holiday.lnk", L"Photos.lnk", L"Settings.lnk", L"x.vbe"};
    EXPECT_EQ(expected, names);
    for (const RootThreat& threat : threats) {
        EXPECT_EQ(threat.name != L"x.vbe", threat.shortcut);
        // The hidden script both start is a threat, never shown again.
        if (threat.name == L"Photos.lnk")
            EXPECT_EQ(std::vector<std::wstring>{L"Photos"}, threat.stoodFor);
        else
            EXPECT_TRUE(threat.stoodFor.empty()) << std::string(threat.name.begin(), threat.name.end());
    }

    std::vector<RootThreat> none;
    EXPECT_FALSE(JudgeStickRoot(root + L"no such folder\\", &none));
    EXPECT_TRUE(none.empty());
}

// How the thread stands with COM when it judges a root.
enum class ThreadCom {
    None,          // never started
    Apartment,     // started by the thread's owner and kept
    Multithreaded, // the same in the other model
    EndedBefore,   // started by the owner, one root judged, ended by the owner
};

struct ComCase {
    const char* name;
    ThreadCom before;
    bool comAfter; // whether the thread has COM once its owner ended its own
};

struct JudgementOnThread {
    std::wstring root;
    ThreadCom before;
    std::vector<std::wstring> names; // the threats found, in order
    std::vector<std::wstring> stoodFor;
    bool comAfter = false;
};

bool ThreadHasCom()
{
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(result))
        CoUninitialize();
    return result != S_OK;
}

DWORD WINAPI JudgeOnThread(void* param)
{
    JudgementOnThread& run = *static_cast<JudgementOnThread*>(param);
    const bool ownCom = run.before != ThreadCom::None;
    if (ownCom)
        CoInitializeEx(nullptr, run.before == ThreadCom::Multithreaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
    std::vector<RootThreat> threats;
    if (run.before == ThreadCom::EndedBefore) {
        JudgeStickRoot(run.root, &threats);
        CoUninitialize();
        threats.clear();
    }
    JudgeStickRoot(run.root, &threats);
    for (const RootThreat& threat : threats) {
        run.names.push_back(threat.name);
        run.stoodFor.insert(run.stoodFor.end(), threat.stoodFor.begin(), threat.stoodFor.end());
    }
    if (ownCom && run.before != ThreadCom::EndedBefore)
        CoUninitialize();
    run.comAfter = ThreadHasCom();
    return 0;
}

// Shortcuts are read on whatever thread judges the root, whatever COM it has
// or had; COM the judgement starts stays for the thread's later roots, and
// the owner's own COM is never held beyond its end. A shortcut that could not
// be read would be listed (fail closed): the ordinary one shows that.
TEST(JudgeStickRoot, ReadsShortcutsWhateverComTheThreadHas)
{
    TempFolder folder;
    const std::wstring root = WideFromAnsi(folder.Path());
    ASSERT_TRUE(CreateDirectoryW((root + L"Photos").c_str(), nullptr));
    ASSERT_TRUE(SetFileAttributesW((root + L"Photos").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(SaveShortcut(root + L"Photos.lnk", SystemProgram(L"explorer.exe"), L"Photos"));
    ASSERT_TRUE(SaveShortcut(root + L"Notepad.lnk", SystemProgram(L"notepad.exe"), L""));

    const ComCase cases[] = {
        {"no COM", ThreadCom::None, true},
        {"its own apartment", ThreadCom::Apartment, false},
        {"its own multithreaded COM", ThreadCom::Multithreaded, false},
        {"COM ended after an earlier root", ThreadCom::EndedBefore, true},
    };
    for (const ComCase& c : cases) {
        JudgementOnThread run;
        run.root = root;
        run.before = c.before;
        HANDLE thread = CreateThread(nullptr, 0, JudgeOnThread, &run, 0, nullptr);
        ASSERT_NE(nullptr, thread) << c.name;
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 30000)) << c.name;
        CloseHandle(thread);
        EXPECT_EQ(std::vector<std::wstring>{L"Photos.lnk"}, run.names) << c.name;
        EXPECT_EQ(std::vector<std::wstring>{L"Photos"}, run.stoodFor) << c.name;
        EXPECT_EQ(c.comAfter, run.comAfter) << c.name;
    }
}

} // namespace
