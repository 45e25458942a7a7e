// The quarantine panel: lists, restores and empties the quarantined files.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "quarantine/QuarantineStore.h"

#include <windows.h>

#include <string>
#include <vector>

class CQuarantinePanel : public CDialog {
public:
    CQuarantinePanel();

    // The program folder whose quarantine the panel shows (with trailing
    // backslash) and the desktop folder restores fall back to, in place of
    // the running program's folder and the user's desktop.
    void SetFolders(const std::string& programFolder, const std::string& desktopFolder);
    HWND QuarantineList() const { return m_list; }
    bool IsEmptying() const { return m_emptying; }

protected:
    BOOL OnInitDialog() override;

private:
    // Posted by the empty worker when it is done; wParam: every file deleted.
    enum : UINT { WM_EMPTY_DONE = WM_APP + 1 };
    struct EmptyJob {
        HWND panel;
        std::vector<std::wstring> paths;
    };

    void OnRefresh();
    void OnRestore();
    void OnEmpty();
    static UINT EmptyThreadProc(void* param);
    LRESULT OnEmptyDone(WPARAM allDeleted, LPARAM);
    void OnGetDisplayInfo(NMHDR* header, LRESULT*);
    LRESULT OnNotifyFormat(WPARAM from, LPARAM);

    void ReloadList();
    void EnableButtons(bool enable);
    int Restore(const std::wstring& quarantinePath) const;

    HWND m_list = nullptr;
    CImageButton m_refresh;
    CImageButton m_restore;
    CImageButton m_empty;
    // The rows the list shows, in wide text: the list asks for wide text, so
    // an origin shows as it was; only the UI thread touches them.
    std::vector<WideQuarantineEntry> m_rows;
    bool m_emptying = false;
    bool m_foldersSet = false;
    std::wstring m_programFolder;
    std::wstring m_desktopFolder;

    DECLARE_MESSAGE_TABLE()
};
