// The keyboard guard's rules. Judged here: the device-interface broadcast the
// system sends when a device arrives (its bytes), and the stored list of
// trusted keyboards (a multi-string value an administrator may edit). A
// device that types can be built to look like any keyboard, so the only thing
// trusted is the interface name the system gives it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the guard does about an arriving device interface.
enum class KeyboardAction {
    NotKeyboard, // another class of device, or a broadcast that names no interface
    Trusted,     // a keyboard of the stored list
    GuardOff,    // an unknown keyboard while the guard is switched off
    Lock,        // an unknown keyboard: lock the workstation before anything else
};

// The keyboard interface class as a broadcast carries it (the GUID's bytes).
extern const unsigned char KeyboardInterfaceClass[16];

// The device-interface broadcast's layout, the same in both builds: size,
// device type, reserved (three 32-bit numbers), class GUID, then the name.
constexpr std::size_t InterfaceBroadcastNameOffset = 28;
constexpr unsigned InterfaceBroadcastType = 5;

struct InterfaceBroadcast {
    unsigned char classGuid[16];
    std::string name;
};

// Reads a device-interface broadcast of `length` bytes (the broadcast's own
// size, at most). False, leaving `broadcast` alone, when it is of another
// device type, its stated size is not within `length`, or its name is empty or
// has no terminator within that size.
bool ReadInterfaceBroadcast(const unsigned char* data, std::size_t length, InterfaceBroadcast* broadcast);

// Interface names compare without regard to the letter case of A-Z: the
// system spells one name in either case at different times.
bool SameInterfaceName(const std::string& a, const std::string& b);
bool IsTrustedKeyboard(const std::vector<std::string>& trusted, const std::string& name);

// The decision for a broadcast of `length` bytes. For every action but
// NotKeyboard, `name` gets the keyboard's interface name.
KeyboardAction JudgeKeyboardArrival(bool guardOn, const std::vector<std::string>& trusted,
                                    const unsigned char* broadcast, std::size_t length, std::string* name);

// The stored list from a multi-string value of `length` bytes: names end at
// each zero byte, empty names are skipped, a last name without its terminator
// still counts, and a name met twice (in any case) is kept once.
std::vector<std::string> ParseKeyboardList(const char* data, std::size_t length);
// The value that stores `names`: each name with its terminator, then one more
// (two zero bytes for none).
std::string KeyboardListValue(const std::vector<std::string>& names);
// Adds `name` unless the list holds it already; true when it was added.
bool AddKeyboard(std::vector<std::string>* names, const std::string& name);

// Longest device text shown in a question; a longer one is not shown.
constexpr std::size_t MaxShownDeviceText = 200;
// The text a question names a keyboard by: its friendly name, or its
// interface name when the friendly name is empty or too long. Control
// characters are shown as '?', so that the device cannot add lines of its own.
std::string KeyboardDisplayName(const std::string& friendlyName, const std::string& interfaceName);
