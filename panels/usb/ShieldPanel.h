// The resident shield: lists the threats in the roots of the USB drives and
// deletes them into quarantine.
#pragma once

#include "controls/ImageButton.h"
#include "panels/ThreatListPanel.h"

#include <windows.h>

#include <string>
#include <vector>

class CShieldPanel : public CThreatListPanel {
public:
    CShieldPanel();
    ~CShieldPanel() override;

    // Lists the threats in the root of each of the first `count` drives, in
    // front of any rows already there (the caller empties the list first).
    // False, doing nothing, without letters.
    bool InspectDrives(const BYTE* letters, size_t count);
    // The same for folders given as roots ("E:\\"), in the given order. The
    // ANSI form is for callers whose roots are ANSI text.
    void InspectRoots(const std::vector<std::wstring>& roots);
    void InspectRoots(const std::vector<std::string>& roots);
    // Empties the threat list. Rows of an earlier list that a running delete-all
    // is still working on are no longer updated.
    void EmptyThreatList();
    HWND ThreatList() const { return List(); }

protected:
    BOOL OnInitDialog() override;
    void UpdateButtons() override;
    void OnDeleteAllEnded(unsigned listGeneration) override;
    void OnDeleteEnded(unsigned listGeneration) override;

private:
    void EnableButtons(bool enable);
    // After a delete of list `listGeneration` (one row or all): once every
    // shortcut of a root that stood in for hidden entries is deleted, shows
    // those entries again if the user agrees and that list is still shown.
    void OfferToShowHiddenFiles(unsigned listGeneration);

    CImageButton m_delete;
    CImageButton m_deleteAll;
    CImageButton m_picture;
    // Listed shortcuts that stood in for hidden entries of their root.
    struct HidingShortcut {
        std::wstring root;
        std::wstring path;
        std::vector<std::wstring> stoodFor;
    };
    std::vector<HidingShortcut> m_hidingShortcuts;

    DECLARE_MESSAGE_TABLE()
};

// Shows again what a shortcut worm hid in `root`: clears hidden and system on
// the hidden entries named in `stoodFor` (what the shortcuts stood in for;
// other attributes kept), and names a blank-named folder "Recovered files"
// (numbered when taken). Leaves alone the drive's system folders, the
// immunity folder and the paths in `keepHidden`; moves and overwrites nothing.
void ShowHiddenRootEntries(const std::wstring& root, const std::vector<std::wstring>& stoodFor,
                           const std::vector<std::wstring>& keepHidden);
