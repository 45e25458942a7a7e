// Plugscan: the drive scan without a window, for administrators and scripts.
#include "drives/DriveDiscovery.h"
#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "framework/WideText.h"
#include "quarantine/QuarantineStore.h"
#include "scanner/ScanArguments.h"
#include "scanner/ScanFolder.h"
#include "scanner/ScanReport.h"
#include "scanner/ScannerRes.h"

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum ExitCode { ExitClean = 0, ExitThreats = 1, ExitError = 2 };

void Write(DWORD stream, const std::string& text)
{
    HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1 << 20));
        if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0)
            return;
        done += written;
    }
}

std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    Utf8FromWide(text, &utf8);
    return utf8;
}

// Every name the program prints is UTF-8, the texts of its string table too.
std::string Utf8FromAnsi(const std::string& text)
{
    return Utf8(WideFromAnsi(text));
}

// The texts of the string table are ASCII: with the argument in UTF-8, so is the line.
void Complain(UINT id, const std::wstring& argument)
{
    Write(STD_ERROR_HANDLE, FormatResString(id, Utf8(argument).c_str()));
}

// The command line as the user typed it, every argument in UTF-8 (the ANSI
// argv turns what the code page lacks into '?').
std::vector<std::string> Utf8Arguments()
{
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return arguments;
}

// The full path of a target, so that a quarantined file's origin can be put
// back; false when the file system cannot make one.
bool FullRoot(const std::wstring& root, std::wstring* full)
{
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetFullPathNameW(root.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0 || length >= buffer.size())
        return false;
    *full = OrdinaryPathForm(std::wstring(buffer.data(), length));
    if (full->back() != L'\\')
        *full += L'\\';
    return true;
}

} // namespace

int main()
{
    // Shortcuts in a root are read through the shell's link object.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const std::vector<std::string> arguments = Utf8Arguments();
    ScanOptions options;
    std::string offending;
    const auto wide = [](const std::string& utf8) {
        std::wstring text;
        WideFromUtf8(utf8, &text);
        return text;
    };
    switch (ParseScanArguments(arguments, &options, &offending)) {
    case ArgumentError::UnknownOption:
        Complain(IDS_PLUGSCAN_UNKNOWN_OPTION, wide(offending));
        return ExitError;
    case ArgumentError::EmptyTarget:
        Complain(IDS_PLUGSCAN_EMPTY_TARGET, wide(offending));
        return ExitError;
    case ArgumentError::None:
        break;
    }
    if (options.help) {
        Write(STD_OUTPUT_HANDLE, LoadResString(IDS_PLUGSCAN_USAGE));
        return ExitClean;
    }

    bool failed = false;
    std::vector<std::wstring> roots;
    if (options.roots.empty()) {
        for (const std::string& root : UsbDriveRoots())
            roots.push_back(WideFromAnsi(root));
        if (roots.empty())
            Complain(IDS_PLUGSCAN_NO_USB_DRIVE, std::wstring());
    }
    for (const std::string& utf8Root : options.roots) {
        const std::wstring root = wide(utf8Root);
        std::wstring full;
        if (FullRoot(root, &full)) {
            roots.push_back(full);
        } else {
            Complain(IDS_PLUGSCAN_TOO_LONG, root);
            failed = true;
        }
    }

    std::vector<Finding> findings;
    std::vector<std::wstring> scanned;
    for (const std::wstring& root : roots) {
        const size_t first = findings.size();
        const ScanFolderResult result = ScanFolder(root, options.deep, [&](const std::wstring& path, Verdict verdict) {
            findings.push_back(Finding{path, verdict, FindingAction::Reported});
        });
        if (result != ScanFolderResult::Scanned) {
            Complain(result == ScanFolderResult::Missing      ? IDS_PLUGSCAN_MISSING
                     : result == ScanFolderResult::NotAFolder ? IDS_PLUGSCAN_NOT_A_FOLDER
                                                              : IDS_PLUGSCAN_UNREADABLE,
                     root);
            failed = true;
            continue;
        }
        scanned.push_back(root);
        // Moved only once the folder's listing is done, never under a running search.
        if (!options.quarantine)
            continue;
        for (size_t i = first; i < findings.size(); ++i) {
            if (QuarantineFile(findings[i].path)) {
                findings[i].action = FindingAction::Quarantined;
            } else {
                findings[i].action = FindingAction::QuarantineFailed;
                Complain(IDS_PLUGSCAN_QUARANTINE_FAILED, findings[i].path);
                failed = true;
            }
        }
    }

    if (options.json) {
        Write(STD_OUTPUT_HANDLE, FormatFindingsJson(options.deep, scanned, findings));
    } else {
        const ReportTexts texts{Utf8FromAnsi(LoadResString(IDS_VERDICT_RISKY)),
                                Utf8FromAnsi(LoadResString(IDS_VERDICT_SUSPICIOUS)),
                                Utf8FromAnsi(LoadResString(IDS_PLUGSCAN_QUARANTINED)),
                                Utf8FromAnsi(LoadResString(IDS_PLUGSCAN_STATE_FAILED))};
        Write(STD_OUTPUT_HANDLE, FormatFindingLines(findings, texts));
    }
    if (failed)
        return ExitError;
    return findings.empty() ? ExitClean : ExitThreats;
}
