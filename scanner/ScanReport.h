// What the console scanner prints: one line per finding, or one JSON document.
// Pure functions of the findings, so the formats are tested without a scan.
#pragma once

#include <string>
#include <vector>

enum class Verdict { Risky, Suspicious };
enum class FindingAction { Reported, Quarantined, QuarantineFailed };

struct Finding {
    std::wstring path; // as the file system listed it
    Verdict verdict;
    FindingAction action;
};

// The words of the line format, from the string table in the program, in UTF-8.
struct ReportTexts {
    std::string risky;
    std::string suspicious;
    std::string quarantined;
    std::string quarantineFailed;
};

// "<path>\t<verdict>\r\n" per finding, in UTF-8; a finding that was acted
// on gets a third column, "\t<outcome>". A lone surrogate in a name (which
// the platform allows) is written as its own three bytes, as the quarantine
// stores it.
std::string FormatFindingLines(const std::vector<Finding>& findings, const ReportTexts& texts);

// `text` as a quoted JSON string in UTF-8: quotes, backslashes and control
// characters escaped, and a lone surrogate as its \u escape, so the document
// stays valid UTF-8 and still names the file exactly.
std::string JsonString(const std::wstring& text);

// The JSON document of one run: the rule ("root" or "deep"), the folders
// scanned, the number of threats and the findings with their verdict
// ("risky", "suspicious") and action ("reported", "quarantined",
// "quarantine failed").
std::string FormatFindingsJson(bool deep, const std::vector<std::wstring>& roots,
                               const std::vector<Finding>& findings);
