// What the resident shield and the drive scan share: a list of threats, each
// a path and a state text, found again by path after every question; one row
// deleted after a question, or all rows by a worker thread that quarantines a
// copy of the listed paths.
#pragma once

#include "framework/Dialog.h"
#include "panels/ReportList.h"
#include "panels/StatusFont.h"

#include <windows.h>

#include <string>
#include <vector>

// A path as the list shows it: its ordinary form, whatever its letters (the
// wide calls reach a long one through its "\\?\" form).
struct ThreatRow {
    std::wstring path;
    UINT state; // string number of the state column
};

// Deletes one listed threat through the quarantine, its attributes set to
// normal first. Returns IDS_STATE_DELETED only when the file is not there
// afterwards: an attribute read fails with "file not found" or "path not
// found" while the folder that held it can still be read (a stick pulled out
// answers "not found" too), or the path now opens another file than before
// (its case twin). Anything else is IDS_STATE_DELETE_FAILED.
UINT DeleteListedThreat(const std::wstring& path);

class CThreatListPanel : public CDialog {
public:
    // Whether a delete-all worker of this panel still runs.
    bool IsDeletingAll() const { return m_workers > 0; }

protected:
    explicit CThreatListPanel(UINT templateId);

    // The owner-data list control that shows the rows (column 0 the path,
    // column 1 the state, headed by the given texts) and the status line that
    // counts them, drawn in the panels' status font. The list asks for its
    // texts in wide text, so that every name shows as it is.
    void SetUpThreatList(int listId, int statusId, UINT pathHeader, UINT stateHeader);
    HWND List() const { return m_list; }
    // The status line: "No threat found" or "%d threats found".
    void ShowThreatCount(size_t count);
    const std::vector<ThreatRow>& Rows() const { return m_rows; }
    // Rows are added, then shown with ShowRowCount (LVSICF_* flags).
    void InsertRow(size_t position, const std::wstring& path, UINT state);
    void AppendRows(const std::vector<std::wstring>& paths, UINT state);
    void ShowRowCount(DWORD flags);
    // Empties the list; what a worker reports for the old list is dropped.
    void EmptyRows();
    // Counts the lists the panel has shown; never 0.
    unsigned ListGeneration() const { return m_listGeneration; }

    // Whether a delete of this panel runs: a worker, or a question about one row.
    bool IsDeleting() const { return m_workers > 0 || m_deletingOne; }
    // Sets the panel's buttons for what runs now; called whenever that changes.
    virtual void UpdateButtons() = 0;
    // Work of the panel's own during which nothing is deleted (a scan).
    virtual bool IsRunningOwnWork() const { return false; }
    // On the UI thread, once a delete-all worker of list `listGeneration` has ended.
    virtual void OnDeleteAllEnded(unsigned listGeneration);
    // On the UI thread, once the user's delete of one row of list
    // `listGeneration` has been carried out.
    virtual void OnDeleteEnded(unsigned listGeneration);

    // Handlers the panel maps to its own controls.
    void OnDelete();
    void OnDeleteAll();
    void OnGetDisplayInfo(NMHDR* header, LRESULT*);

private:
    // What a delete-all worker reports. Each carries the list generation the
    // worker's paths were taken from.
    enum : UINT {
        WM_DELETE_ALL_ROW = WM_APP + 0x80, // sent; wParam: row number, lParam: const RowState*
        WM_DELETE_ALL_DONE,                // posted; wParam: list generation
    };
    struct RowState {
        unsigned listGeneration;
        const std::wstring* path;
        UINT stateText;
    };
    struct DeleteAllJob {
        HWND panel;
        unsigned listGeneration;
        std::vector<std::wstring> paths;
    };

    static UINT DeleteAllThreadProc(void* param);
    LRESULT OnDeleteAllRow(WPARAM row, LPARAM state);
    LRESULT OnDeleteAllDone(WPARAM listGeneration, LPARAM);
    LRESULT OnNotifyFormat(WPARAM from, LPARAM);
    int FindRow(const std::wstring& path) const; // -1 when not listed
    void SetRowState(int row, UINT stateText);

    HWND m_list = nullptr;
    HWND m_status = nullptr;
    CStatusFont m_statusFont;
    // The rows the list shows; only the UI thread touches them.
    std::vector<ThreatRow> m_rows;
    CStateTexts m_stateTexts;
    unsigned m_listGeneration = 1;
    // Delete-all workers started and not yet reported done, of any list.
    unsigned m_workers = 0;
    // Set while OnDelete waits for the user.
    bool m_deletingOne = false;

    DECLARE_MESSAGE_TABLE()
};
