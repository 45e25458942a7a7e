// The location text of an autostart row and a value's data from the
// registry: a recognised root is the text's own beginning in any case, the
// key path is its end, a location written for a key reads back as that key,
// and the data's text stops at the first zero or the length read.
#include "FuzzInput.h"

#include "drives/ExtensionRules.h"
#include "panels/system/AutostartRules.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string location(reinterpret_cast<const char*>(data), size);
    const ParsedLocation parsed = ParseLocation(location);
    if (parsed.root != RootNone) {
        const std::string name = parsed.root == RootCurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
        Require(location.size() >= name.size() &&
                    SameTextNoCase(location.substr(0, name.size()).c_str(), name.c_str(), name.size()),
                "the root's name begins the text");
        const size_t skipped = name.size() + 1;
        Require(parsed.path == (location.size() > skipped ? location.substr(skipped) : std::string()),
                "the key path is the rest after one separator");
    } else {
        Require(parsed.path.empty(), "no key path without a root");
    }

    for (RegistryRootCode root : {RootCurrentUser, RootLocalMachine}) {
        const ParsedLocation again = ParseLocation(LocationText(root, location));
        Require(again.root == root && again.path == location, "a written location reads back");
    }

    // Exactly the bytes the registry returned, no terminator after them.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size + 1]);
    std::memcpy(bytes.get(), data, size);
    const std::string text = RegistryDataText(bytes.get(), size);
    Require(text == CText(location), "the data up to the first zero");
    return 0;
}
