// Registry state a test changes and gives back: one prefix serves the whole
// test run, and other tests read the same keys.
#pragma once

#include <windows.h>

#include <string>

// A key the test needs. The parts of its path that were missing are created
// by Create() and removed, with all they hold, when the guard ends.
class RegistryKeyGuard {
public:
    RegistryKeyGuard(HKEY root, std::string path, REGSAM view = 0);
    ~RegistryKeyGuard();
    RegistryKeyGuard(const RegistryKeyGuard&) = delete;
    RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;

    bool Create() const;

private:
    HKEY m_root;
    std::string m_path;
    REGSAM m_view;
    std::string m_firstMissing; // empty when the whole path existed
};

// One value: its type and data (or its absence) are put back when the guard
// ends. The key must outlive the guard.
class RegistryValueGuard {
public:
    RegistryValueGuard(HKEY root, std::string path, std::string name, REGSAM view = 0);
    ~RegistryValueGuard();
    RegistryValueGuard(const RegistryValueGuard&) = delete;
    RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;

    bool Set(DWORD type, const void* data, DWORD length) const;
    bool SetText(const std::string& text) const;
    bool SetNumber(DWORD number) const;
    bool Delete() const;

private:
    HKEY m_root;
    std::string m_path;
    std::string m_name;
    REGSAM m_view;
    bool m_existed = false;
    DWORD m_type = 0;
    std::string m_data;
};

// A key set aside whole: copied away and deleted, so the test sees it
// missing; copied back (replacing what the test left there) when the guard ends.
// Each guard keeps its copy apart, so several may live at once.
class RegistryKeySetAside {
public:
    RegistryKeySetAside(HKEY root, std::string path, REGSAM view = 0);
    ~RegistryKeySetAside();
    RegistryKeySetAside(const RegistryKeySetAside&) = delete;
    RegistryKeySetAside& operator=(const RegistryKeySetAside&) = delete;

    bool Missing() const;

private:
    HKEY m_root;
    std::string m_path;
    REGSAM m_view;
    std::string m_store;
    std::string m_firstMissing; // once set aside
    bool m_existed = false;
};

// A value's type and data; false when it cannot be read.
bool ReadRegistryValue(HKEY root, const std::string& path, const std::string& name, DWORD* type,
                       std::string* data, REGSAM view = 0);
// A REG_DWORD value, or `missing` when there is none (or of another type).
DWORD ReadRegistryNumber(HKEY root, const std::string& path, const std::string& name, DWORD missing,
                         REGSAM view = 0);
bool RegistryKeyExists(HKEY root, const std::string& path, REGSAM view = 0);
