// What the console scanner prints: one line per finding, or one JSON document.
// Pure functions of the findings, so the formats are tested without a scan.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class Verdict { Risky, Suspicious };
enum class FindingAction { Reported, Quarantined, QuarantineFailed };

struct Finding {
    std::string path; // ANSI text, as the file system listed it
    Verdict verdict;
    FindingAction action;
};

// The words of the line format, from the string table in the program.
struct ReportTexts {
    std::string risky;
    std::string suspicious;
    std::string quarantined;
    std::string quarantineFailed;
};

// "<path>\t<verdict>\r\n" per finding; a finding that was acted on gets a
// third column, "\t<outcome>".
std::string FormatFindingLines(const std::vector<Finding>& findings, const ReportTexts& texts);

// `text` (ANSI text of `codePage`) as a quoted JSON string in UTF-8: quotes,
// backslashes and control characters escaped. Should the code page be unknown,
// bytes of 0x80 and above are taken as Latin-1.
std::string JsonString(const std::string& text, UINT codePage);

// The JSON document of one run: the rule ("root" or "deep"), the folders
// scanned, the number of threats and the findings with their verdict
// ("risky", "suspicious") and action ("reported", "quarantined",
// "quarantine failed").
std::string FormatFindingsJson(bool deep, const std::vector<std::string>& roots,
                               const std::vector<Finding>& findings, UINT codePage);
