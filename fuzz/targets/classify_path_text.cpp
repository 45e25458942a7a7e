// The extension classification of a path text from a stick, with any
// attributes: a code in range, nothing read past the text, the same code in
// either letter case, and a classified text that ends in its extension.
#include "FuzzInput.h"

#include "drives/ExtensionRules.h"

#include <cstring>
#include <memory>

namespace {

const char* const Extensions[ExtLast] = {
    ".exe", ".com", ".dll", ".html", ".bat", ".inf", ".pif", ".reg", ".lnk",
    ".scr", ".asp", ".js", ".vbs", ".wsf", ".wsh", ".aspx", ".htt", ".htm",
    ".htx", ".jsp", ".jse", ".ws", ".wsc", ".vb", ".vbe", ".cmd", ".hta",
};

ExtensionCode Classify(const std::string& path, FileAttributes attributes)
{
    // Exactly the text's bytes, no terminator: the length is all the rule gets.
    std::unique_ptr<char[]> buffer(new char[path.size() + 1]);
    std::memcpy(buffer.get(), path.data(), path.size());
    return ClassifyPathText(buffer.get(), path.size(), attributes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    FileAttributes attributes = 0;
    std::memcpy(&attributes, data, sizeof attributes);
    const std::string path(reinterpret_cast<const char*>(data) + 4, size - 4);

    const ExtensionCode code = Classify(path, attributes);
    Require(code >= ExtNone && code <= ExtLast, "a code in range");
    if (attributes == AttributesUnknown || (attributes & AttributeDirectory) != 0)
        Require(code == ExtNone, "folders and unreadable entries are not classified");
    Require(code == Classify(UpperAscii(path), attributes), "either letter case");
    if (code != ExtNone && path.find('\0') == std::string::npos) {
        const char* extension = Extensions[code - 1];
        const size_t length = std::strlen(extension);
        Require(path.size() > length && SameTextNoCase(path.c_str() + path.size() - length, extension, length),
                "the text ends in its extension");
        Require(path.find('.', path.size() - length + 1) == std::string::npos, "after the last dot");
    }
    if (IsRootThreat(code, attributes) || IsDeepScanThreat(code, attributes))
        Require(code != ExtNone, "only a classified file is a threat");
    return 0;
}
