// A device arrival and the stored list of trusted keyboards: only a keyboard
// interface with a name inside the broadcast is ever judged, only an unknown
// one with the guard on locks, a keyboard once added is trusted, and the list
// reads back as it was stored. Input: a flag byte (guard on), the stored
// value, a zero byte, the broadcast's bytes.
#include "FuzzInput.h"

#include "shell/KeyboardRules.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool guardOn = (data[0] & 1) != 0;
    const std::vector<std::string> parts = SplitAtZero(data + 1, size - 1, 2);
    // The stored value may hold zero bytes of its own: take the first part as
    // one name list entry per '\n', so that lists of several names are reached.
    std::string stored = parts[0];
    for (char& c : stored)
        if (c == '\n')
            c = '\0';
    std::vector<std::string> trusted = ParseKeyboardList(stored.data(), stored.size());
    for (size_t i = 0; i < trusted.size(); ++i) {
        Require(!trusted[i].empty() && trusted[i].find('\0') == std::string::npos, "names are whole texts");
        for (size_t j = 0; j < i; ++j)
            Require(!SameInterfaceName(trusted[i], trusted[j]), "each name once");
    }
    const std::string value = KeyboardListValue(trusted);
    Require(ParseKeyboardList(value.data(), value.size()) == trusted, "the stored value reads back");

    const std::string& broadcast = parts[1];
    const auto* bytes = reinterpret_cast<const unsigned char*>(broadcast.data());
    std::string name = "untouched";
    const KeyboardAction action = JudgeKeyboardArrival(guardOn, trusted, bytes, broadcast.size(), &name);
    if (action == KeyboardAction::NotKeyboard) {
        Require(name == "untouched", "no name without a keyboard");
        return 0;
    }
    Require(broadcast.size() > InterfaceBroadcastNameOffset, "a header and a name");
    Require(!name.empty() && name.find('\0') == std::string::npos, "a whole name");
    Require(broadcast.compare(InterfaceBroadcastNameOffset, name.size(), name) == 0, "the broadcast's own name");
    Require(std::memcmp(bytes + 12, KeyboardInterfaceClass, 16) == 0, "of the keyboard class");
    Require((action == KeyboardAction::Trusted) == IsTrustedKeyboard(trusted, name), "trusted means listed");
    Require(action != KeyboardAction::Lock || guardOn, "no lock with the guard off");
    Require(action != KeyboardAction::GuardOff || !guardOn, "guard off only when it is off");

    AddKeyboard(&trusted, name);
    std::string again;
    Require(JudgeKeyboardArrival(true, trusted, bytes, broadcast.size(), &again) == KeyboardAction::Trusted,
            "an added keyboard is trusted");

    const std::string shown = KeyboardDisplayName(parts[0], name);
    Require(shown.size() <= MaxShownDeviceText + 3, "a bounded text");
    for (char c : shown)
        Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, "no control character");
    return 0;
}
