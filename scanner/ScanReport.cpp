#include "scanner/ScanReport.h"

#include <cstdio>

namespace {

// The UTF-8 form of ANSI text; false when the code page cannot convert it.
bool AnsiToUtf8(const std::string& text, UINT codePage, std::string* utf8)
{
    if (text.empty()) {
        utf8->clear();
        return true;
    }
    const int inLength = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(codePage, 0, text.data(), inLength, nullptr, 0);
    if (wideLength <= 0)
        return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), inLength, &wide[0], wideLength) != wideLength)
        return false;
    const int outLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (outLength <= 0)
        return false;
    std::string out(static_cast<size_t>(outLength), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &out[0], outLength, nullptr, nullptr) != outLength)
        return false;
    *utf8 = std::move(out);
    return true;
}

std::string Latin1ToUtf8(const std::string& text)
{
    std::string out;
    for (char c : text) {
        const unsigned char value = static_cast<unsigned char>(c);
        if (value < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (value >> 6));
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return out;
}

const char* VerdictWord(Verdict verdict)
{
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
    return "reported";
}

} // namespace

std::string FormatFindingLines(const std::vector<Finding>& findings, const ReportTexts& texts)
{
    std::string out;
    for (const Finding& finding : findings) {
        out += finding.path;
        out += '\t';
        out += finding.verdict == Verdict::Risky ? texts.risky : texts.suspicious;
        if (finding.action != FindingAction::Reported) {
            out += '\t';
            out += finding.action == FindingAction::Quarantined ? texts.quarantined : texts.quarantineFailed;
        }
        out += "\r\n";
    }
    return out;
}

std::string JsonString(const std::string& text, UINT codePage)
{
    // Converted first: in a double-byte code page a second byte may equal a
    // backslash or a quote, and must not be escaped on its own.
    std::string utf8;
    if (!AnsiToUtf8(text, codePage, &utf8))
        utf8 = Latin1ToUtf8(text);
    std::string out = "\"";
    for (char c : utf8) {
        const unsigned char value = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (value < 0x20) {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", value);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string FormatFindingsJson(bool deep, const std::vector<std::string>& roots,
                               const std::vector<Finding>& findings, UINT codePage)
{
    std::string out = "{\r\n  \"rule\": ";
    out += deep ? "\"deep\"" : "\"root\"";
    out += ",\r\n  \"targets\": [";
    for (size_t i = 0; i < roots.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += JsonString(roots[i], codePage);
    }
    out += "],\r\n  \"threats\": " + std::to_string(findings.size()) + ",\r\n  \"findings\": [";
    for (size_t i = 0; i < findings.size(); ++i) {
        out += i > 0 ? ",\r\n    " : "\r\n    ";
        out += "{\"path\": " + JsonString(findings[i].path, codePage) + ", \"verdict\": \"" +
               VerdictWord(findings[i].verdict) + "\", \"action\": \"" + ActionWord(findings[i].action) + "\"}";
    }
    out += findings.empty() ? "]\r\n}\r\n" : "\r\n  ]\r\n}\r\n";
    return out;
}
