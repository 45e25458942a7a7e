/*
 * Registry helpers for tests: readers, plus three guards that undo on destruction.
 * RegistryKeyGuard deletes, parents included, the part of its path that was missing when it was
 * made; RegistryValueGuard writes one value back or deletes it; RegistryKeySetAside moves a key's
 * tree into a numbered store under HKEY_CURRENT_USER, so the test sees it absent, and copies it
 * back at the end. FirstMissingPart chooses what the key guards delete, and DeleteKeyTree removes
 * that key with everything below it.
 */
#include "support/RegistryGuard.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const char SetAsideStore[] = "Software\\PlugwardenTest\\SetAside";

} // namespace

bool RegistryKeyExists(HKEY root, const std::string& path, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool ReadRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD* type,
                       std::string* data, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return false;
    DWORD length = 0;
    // The first query only learns the size; the buffer gets a spare byte, and `length` from the
    // second query is the exact count, so any terminator the value holds stays in `data`.
    LONG result = RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &length);
    std::vector<BYTE> bytes(length + 1);
    if (result == ERROR_SUCCESS)
        result = RegQueryValueExA(key, name.c_str(), nullptr, type, bytes.data(), &length);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;
    data->assign(reinterpret_cast<const char*>(bytes.data()), length);
    return true;
}

DWORD ReadRegistryNumber(HKEY root, const std::string& path, const std::string& name, DWORD missing, REGSAM view)
{
    DWORD type = 0;
    std::string data;
    // Anything other than a readable four-byte REG_DWORD gives `missing`.
    if (!ReadRegistryValue(root, path, name, &type, &data, view) || type != REG_DWORD || data.size() != 4)
        return missing;
    DWORD number = 0;
    std::memcpy(&number, data.data(), sizeof number);
    return number;
}

namespace {

// The shortest part of `path` that does not exist; empty when all of it does.
// Never a top key such as "Software": tests only add keys deep down.
std::string FirstMissingPart(HKEY root, const std::string& path, REGSAM view)
{
    // Tests each prefix ending before a backslash, shortest first; for "Software\A\B\C" where only
    // "Software\A" exists it checks "Software", "Software\A", then returns "Software\A\B".
    size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('\\', end + 1);
        const std::string part = path.substr(0, end);
        if (!RegistryKeyExists(root, part, view))
            return std::count(part.begin(), part.end(), '\\') >= 2 ? part : std::string();
    }
    return std::string();
}

void DeleteKeyTree(HKEY root, const std::string& path, REGSAM view)
{
    if (path.empty())
        return;
    HKEY key = nullptr;
    // RegDeleteTreeA with a null subkey empties the open key; RegDeleteKeyExA then removes the key
    // itself in the given view.
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeA(key, nullptr);
        RegCloseKey(key);
    }
    RegDeleteKeyExA(root, path.c_str(), view, 0);
}

} // namespace

RegistryKeyGuard::RegistryKeyGuard(HKEY root, std::string path, REGSAM view)
    : m_root(root), m_path(std::move(path)), m_view(view), m_firstMissing(FirstMissingPart(m_root, m_path, m_view))
{
}

RegistryKeyGuard::~RegistryKeyGuard()
{
    DeleteKeyTree(m_root, m_firstMissing, m_view);
}

bool RegistryKeyGuard::Create() const
{
    HKEY key = nullptr;
    // Creates the key together with any missing parents.
    if (RegCreateKeyExA(m_root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | m_view, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

RegistryValueGuard::RegistryValueGuard(HKEY root, std::string path, std::string name, REGSAM view)
    : m_root(root), m_path(std::move(path)), m_name(std::move(name)), m_view(view)
{
    // Keeps type and bytes of an existing value for the destructor to write back.
    m_existed = ReadRegistryValue(m_root, m_path, m_name, &m_type, &m_data, m_view);
}

RegistryValueGuard::~RegistryValueGuard()
{
    if (m_existed)
        Set(m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
    else
        Delete();
}

bool RegistryValueGuard::Set(DWORD type, const void* data, DWORD length) const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(m_root, m_path.c_str(), 0, KEY_SET_VALUE | m_view, &key) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExA(key, m_name.c_str(), 0, type, static_cast<const BYTE*>(data), length);
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool RegistryValueGuard::SetText(const std::string& text) const
{
    // The size counts the terminating NUL.
    return Set(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool RegistryValueGuard::SetNumber(DWORD number) const
{
    return Set(REG_DWORD, &number, sizeof number);
}

bool RegistryValueGuard::Delete() const
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(m_root, m_path.c_str(), 0, KEY_SET_VALUE | m_view, &key) != ERROR_SUCCESS)
        return false;
    const LONG result = RegDeleteValueA(key, m_name.c_str());
    RegCloseKey(key);
    // A value already gone counts as deleted.
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

RegistryKeySetAside::RegistryKeySetAside(HKEY root, std::string path, REGSAM view)
    : m_root(root), m_path(std::move(path)), m_view(view)
{
    // Each set-aside gets its own store numbered by a process-wide counter, e.g. ...\SetAside\1
    // then \2, so nested guards do not clash.
    static int guards = 0;
    m_store = std::string(SetAsideStore) + "\\" + std::to_string(++guards);
    HKEY source = nullptr;
    if (RegOpenKeyExA(m_root, m_path.c_str(), 0, KEY_ALL_ACCESS | m_view, &source) != ERROR_SUCCESS) {
        m_firstMissing = FirstMissingPart(m_root, m_path, m_view);
        return;
    }
    m_existed = true;
    HKEY store = nullptr;
    // Clears a store left under the same number before copying into it.
    RegDeleteTreeA(HKEY_CURRENT_USER, m_store.c_str());
    if (RegCreateKeyExA(HKEY_CURRENT_USER, m_store.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &store,
                        nullptr) == ERROR_SUCCESS) {
        // The original is deleted only after the copy succeeded, so a failed copy leaves the key
        // where it was.
        if (RegCopyTreeA(source, nullptr, store) == ERROR_SUCCESS) {
            RegDeleteTreeA(source, nullptr);
            RegCloseKey(source);
            source = nullptr;
            RegDeleteKeyExA(m_root, m_path.c_str(), m_view, 0);
        }
        RegCloseKey(store);
    }
    if (source != nullptr) {
        // Not copied: the key stays where it is, and Missing() says so.
        RegCloseKey(source);
        m_existed = false;
    }
    // Taken after the key is gone, so its own path is normally the first missing part and whatever
    // the test creates there is deleted at the end.
    m_firstMissing = FirstMissingPart(m_root, m_path, m_view);
}

RegistryKeySetAside::~RegistryKeySetAside()
{
    // What the test made there goes, parents included.
    DeleteKeyTree(m_root, m_firstMissing, m_view);
    // Restoring recreates the key with any parents, then copies the stored tree into it.
    if (!m_existed)
        return;
    HKEY store = nullptr;
    HKEY target = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_store.c_str(), 0, KEY_ALL_ACCESS, &store) == ERROR_SUCCESS) {
        if (RegCreateKeyExA(m_root, m_path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | m_view, nullptr, &target,
                            nullptr) == ERROR_SUCCESS) {
            RegCopyTreeA(store, nullptr, target);
            RegCloseKey(target);
        }
        RegCloseKey(store);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, m_store.c_str());
    // RegDeleteKeyA fails on a key that still has subkeys, so these parents go only when no other
    // store remains under them.
    RegDeleteKeyA(HKEY_CURRENT_USER, m_store.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, SetAsideStore);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PlugwardenTest");
}

bool RegistryKeySetAside::Missing() const
{
    // Asks the registry now rather than m_existed, so it also shows whether the test has created
    // the key since.
    return !RegistryKeyExists(m_root, m_path, m_view);
}
