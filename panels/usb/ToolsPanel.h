// The tools panel: immunity against autorun files and safe removal.
#pragma once

#include "controls/ImageButton.h"
#include "framework/Dialog.h"
#include "panels/usb/SafeRemoval.h"

#include <windows.h>

#include <string>

class CToolsPanel : public CDialog {
public:
    CToolsPanel();

    // "Acquire Immunity" (button 1030, also the tray menu's command).
    void OnAcquireImmunity();
    // Ends the programs running from USB drives and ejects the drives
    // (button 1002, also the tray menu's command), after asking.
    void SafelyRemove();

    // The scan panel, asked to stop a running scan before drives are locked.
    void SetScanPanel(HWND scanPanel) { m_scanPanel = scanPanel; }
    // What safe removal acts on; tests give their own. Must outlive the panel.
    void SetRemovalPlatform(const RemovalPlatform& platform) { m_platform = &platform; }
    // How long safe removal waits for a running scan to stop.
    static constexpr DWORD ScanStopWaitMs = 10000;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    void OnCancelImmunity();
    void OnSafelyRemove();

    CImageButton m_acquireImmunity;
    CImageButton m_cancelImmunity;
    CImageButton m_safelyRemove;
    std::string m_removeHelp;
    std::string m_immunityHelp;
    HWND m_scanPanel = nullptr;
    const RemovalPlatform* m_platform = &Win32RemovalPlatform();

    DECLARE_MESSAGE_TABLE()
};
