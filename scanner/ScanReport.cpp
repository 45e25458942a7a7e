#include "scanner/ScanReport.h"

#include "framework/WideText.h"

#include <cstdio>

namespace {

bool IsSurrogate(wchar_t c)
{
    // Covers both halves, D800 through DFFF; JsonString asks only for units not already taken as a
    // valid high-low pair.
    return c >= 0xD800 && c < 0xE000;
}

std::string Utf8(const std::wstring& text)
{
    std::string utf8;
    // Every unit of this platform's 16-bit text encodes.
    Utf8FromWide(text, &utf8);
    return utf8;
}

void AppendJsonUnit(unsigned value, std::string* out)
{
    // Seven bytes: backslash, u, four hex digits and the terminator; the values passed are below
    // 0x20 or surrogates, so they never need more than four digits.
    char escape[7];
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    *out += escape;
}

const char* VerdictWord(Verdict verdict)
{
    // Any verdict other than Risky is written as suspicious.
    return verdict == Verdict::Risky ? "risky" : "suspicious";
}

const char* ActionWord(FindingAction action)
{
    switch (action) {
    case FindingAction::Quarantined:
        return "quarantined";
    case FindingAction::QuarantineFailed:
        return "quarantine failed";
    case FindingAction::Reported:
        break;
    }
    // Reported breaks to this shared return, which also catches any value outside the three
    // enumerators.
    return "reported";
}

} // namespace

std::string FormatFindingLines(const std::vector<Finding>& findings, const ReportTexts& texts)
{
    std::string out;
    for (const Finding& finding : findings) {
        out += Utf8(finding.path);
        out += '\t';
        out += finding.verdict == Verdict::Risky ? texts.risky : texts.suspicious;
        // Only findings that were acted on get the third column, so a run without quarantine stays
        // at two columns.
        if (finding.action != FindingAction::Reported) {
            out += '\t';
            out += finding.action == FindingAction::Quarantined ? texts.quarantined : texts.quarantineFailed;
        }
        out += "\r\n";
    }
    return out;
}

std::string JsonString(const std::wstring& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // A high unit D800–DBFF followed by a low unit DC00–DFFF is one character, converted
        // together; for D83D DE00 one four-byte sequence is written and i skips the low unit.
        const bool pair = i + 1 < text.size() && c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 &&
                          text[i + 1] < 0xE000;
        if (pair) {
            out += Utf8(text.substr(i, 2));
            ++i;
            continue;
        }
        switch (c) {
        case L'"':
            out += "\\\"";
            break;
        case L'\\':
            out += "\\\\";
            break;
        case L'\b':
            out += "\\b";
            break;
        case L'\f':
            out += "\\f";
            break;
        case L'\n':
            out += "\\n";
            break;
        case L'\r':
            out += "\\r";
            break;
        case L'\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || IsSurrogate(c))
                AppendJsonUnit(static_cast<unsigned>(c), &out);
            else
                out += Utf8(std::wstring(1, c));
        }
    }
    out += '"';
    return out;
}

std::string FormatFindingsJson(bool deep, const std::vector<std::wstring>& roots,
                               const std::vector<Finding>& findings)
{
    std::string out = "{\r\n  \"rule\": ";
    out += deep ? "\"deep\"" : "\"root\"";
    out += ",\r\n  \"targets\": [";
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += JsonString(roots[i]);
    }
    // The count covers every finding, including those whose quarantine failed.
    out += "],\r\n  \"threats\": " + std::to_string(findings.size()) + ",\r\n  \"findings\": [";
    for (size_t i = 0; i < findings.size(); ++i) {
        out += i > 0 ? ",\r\n    " : "\r\n    ";
        out += "{\"path\": " + JsonString(findings[i].path) + ", \"verdict\": \"" +
               VerdictWord(findings[i].verdict) + "\", \"action\": \"" + ActionWord(findings[i].action) + "\"}";
    }
    // An empty list closes on its own line, giving "findings": [].
    out += findings.empty() ? "]\r\n}\r\n" : "\r\n  ]\r\n}\r\n";
    return out;
}
