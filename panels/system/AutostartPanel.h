// The autostart manager panel: programs started from the registry's autostart
// keys, one row per value, and the removal of one entry.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "panels/system/AutostartRules.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One key of the autostart table. `values` lists the only values that are
// autostart entries of that key (null: every value of the key is one).
struct RunKey {
    RegistryRootCode root;
    const char* path;
    const char* const* values;
};
constexpr size_t RunKeyCount = 15;
extern const RunKey RunKeyTable[RunKeyCount];

// The machine's registry views to list: the 64-bit and the 32-bit one on
// 64-bit Windows (the 32-bit view is reached through its Wow6432Node path in
// the 64-bit view), the only one otherwise. `viewFlag` is added to every
// access of the row's key.
struct RegistryView {
    REGSAM viewFlag;
    bool redirected; // the 32-bit view: "Wow6432Node\" after "Software\"
};
std::vector<RegistryView> MachineRegistryViews();
// The key path of `path` in a view.
std::string PathInView(const std::string& path, const RegistryView& view);

// The value the system itself gives a machine Winlogon entry that must never
// be missing ("Shell", "Userinit"); empty for every other value.
std::string WinlogonDefault(RegistryRootCode root, const std::string& path, const std::string& name);

// Reads the value at `index` of an open key as RegEnumValueA does: the name
// and data buffers' sizes in, the lengths read out.
using ValueEnumerator =
    std::function<LONG(HKEY key, DWORD index, char* name, DWORD* nameLength, BYTE* data, DWORD* dataLength)>;

class CAutostartPanel : public CDialog {
public:
    CAutostartPanel();

    // Where the listing reads values from (tests answer as a key deleted
    // meanwhile would); the registry itself by default.
    void SetValueEnumerator(ValueEnumerator enumerator) { m_enumerate = std::move(enumerator); }

    // Rebuilds the list from the registry.
    void RefreshAutostartList();
    HWND AutostartList() const { return m_list; }

protected:
    BOOL OnInitDialog() override;

private:
    struct AutostartRow {
        std::string name;
        std::string command;
        std::string location;
        REGSAM viewFlag;
    };

    // Appends one row per autostart value of the key in one view.
    void ListRunKeyValues(const RunKey& key, const RegistryView& view);
    void DeleteAutostartEntry();
    // The row's index in the current list, -1 when it is no longer listed.
    int FindRow(const AutostartRow& row) const;
    void OnGetDisplayInfoA(NMHDR* header, LRESULT*);
    const std::string& CellText(int row, int column) const;

    HWND m_list = nullptr;
    CImageButton m_refresh;
    CImageButton m_delete;
    // The rows the list shows; only the UI thread touches them.
    std::vector<AutostartRow> m_rows;
    ValueEnumerator m_enumerate;

    DECLARE_MESSAGE_TABLE()
};

// Deletes one autostart value, or resets a machine Winlogon entry to its
// default. The key is opened for writing only here. A value already gone
// counts as deleted.
bool DeleteAutostartValue(const std::string& location, REGSAM viewFlag, const std::string& name);
