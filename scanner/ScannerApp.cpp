// Plugscan: the drive scan without a window, for administrators and scripts.
#include "drives/DriveDiscovery.h"
#include "drives/DrivesRes.h"
#include "framework/Strings.h"
#include "quarantine/QuarantineStore.h"
#include "scanner/ScanArguments.h"
#include "scanner/ScanFolder.h"
#include "scanner/ScanReport.h"
#include "scanner/ScannerRes.h"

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

void Complain(UINT id, const std::string& argument)
{
    Write(STD_ERROR_HANDLE, FormatResString(id, argument.c_str()));
}

// The full path of a target, so that a quarantined file's origin can be put
// back; false when it does not fit the file system's ANSI calls.
bool FullRoot(const std::string& root, std::string* full)
{
    char buffer[MAX_PATH];
    const DWORD length = GetFullPathNameA(root.c_str(), sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer)
        return false;
    *full = std::string(buffer, length);
    if (full->back() != '\\')
        *full += '\\';
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Shortcuts in a root are read through the shell's link object.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ScanOptions options;
    std::string offending;
    switch (ParseScanArguments(arguments, &options, &offending)) {
    case ArgumentError::UnknownOption:
        Complain(IDS_PLUGSCAN_UNKNOWN_OPTION, offending);
        return ExitError;
    case ArgumentError::EmptyTarget:
        Complain(IDS_PLUGSCAN_EMPTY_TARGET, offending);
        return ExitError;
    case ArgumentError::None:
        break;
    }
    if (options.help) {
        Write(STD_OUTPUT_HANDLE, LoadResString(IDS_PLUGSCAN_USAGE));
        return ExitClean;
    }

    bool failed = false;
    std::vector<std::string> roots;
    if (options.roots.empty()) {
        roots = UsbDriveRoots();
        if (roots.empty())
            Complain(IDS_PLUGSCAN_NO_USB_DRIVE, std::string());
    }
    for (const std::string& root : options.roots) {
        std::string full;
        if (FullRoot(root, &full)) {
            roots.push_back(full);
        } else {
            Complain(IDS_PLUGSCAN_TOO_LONG, root);
            failed = true;
        }
    }

    std::vector<Finding> findings;
    std::vector<std::string> scanned;
    for (const std::string& root : roots) {
        const size_t first = findings.size();
        const ScanFolderResult result = ScanFolder(root, options.deep, [&](const std::string& path, Verdict verdict) {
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
            if (QuarantineFile(findings[i].path.c_str())) {
                findings[i].action = FindingAction::Quarantined;
            } else {
                findings[i].action = FindingAction::QuarantineFailed;
                Complain(IDS_PLUGSCAN_QUARANTINE_FAILED, findings[i].path);
                failed = true;
            }
        }
    }

    if (options.json) {
        Write(STD_OUTPUT_HANDLE, FormatFindingsJson(options.deep, scanned, findings, GetACP()));
    } else {
        const ReportTexts texts{LoadResString(IDS_VERDICT_RISKY), LoadResString(IDS_VERDICT_SUSPICIOUS),
                                LoadResString(IDS_PLUGSCAN_QUARANTINED), LoadResString(IDS_PLUGSCAN_STATE_FAILED)};
        Write(STD_OUTPUT_HANDLE, FormatFindingLines(findings, texts));
    }
    if (failed)
        return ExitError;
    return findings.empty() ? ExitClean : ExitThreats;
}
