/*
 * Runs the updater's window as a state machine driven by its one button. In Start, the button
 * downloads and verifies the signed description into update.ini beside the updater and compares
 * its VERSION with the installed version, which leads to Ready or Latest. In Ready, it judges the
 * component list, may hold the running main program for ending, and hands a FilesJob to a worker
 * thread. The worker ends that program, downloads each component and reports back only by
 * messages, which the handlers turn into status text, message boxes, progress and the final state.
 */
#include "updater/UpdaterDlg.h"

#include "framework/App.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Thread.h"
#include "update/SignedDescription.h"
#include "update/UpdateIni.h"
#include "update/UpdateSignature.h"
#include "updater/Arguments.h"
#include "updater/UpdaterRes.h"

#include <commctrl.h>

#include <memory>
#include <vector>

namespace {

// How long the ended main program may take to go before its files are replaced.
constexpr DWORD ProgramEndWaitMs = 10000;

// The buffer doubles until the returned length is below its size, because a length equal to the
// size means the path was cut; 260 characters become 520 on the second pass. The result keeps its
// trailing backslash, so file names can be appended directly.
std::string ModuleFolder()
{
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::string();
        if (length < path.size()) {
            std::string folder(path.data(), length);
            // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, which gives an
            // empty folder.
            return folder.substr(0, folder.find_last_of('\\') + 1);
        }
        path.resize(path.size() * 2);
    }
}

// The file version of `path` as "a.b.c.d"; empty when it has none.
std::string FileVersionText(const std::string& path)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    // A size of zero, with no version resource or an unreadable file, yields empty text.
    if (size == 0)
        return std::string();
    std::vector<char> info(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path yields the fixed-size version block; a block shorter than VS_FIXEDFILEINFO is
    // refused.
    if (!GetFileVersionInfoA(path.c_str(), 0, size, info.data()) ||
        !VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof *fixed)
        return std::string();
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
           "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// The installed version: the one the command line names, or the program
// file's own when that is higher, so that a command line naming an old
// version cannot bring back an old release.
std::string InstalledVersion(const std::string& named, const std::string& programFile)
{
    const std::string own = FileVersionText(programFile);
    // The file's version wins when it is newer than the named one, or when only the file's version
    // is valid version text; otherwise the named version stands.
    return IsNewerVersion(own, named) || (!IsVersionText(named) && IsVersionText(own)) ? own : named;
}

} // namespace

// A copy of everything the worker needs: it outlives nothing of the dialog's.
struct CUpdaterDlg::FilesJob {
    // Every worker message goes to this window, and the worker reaches the dialog only through it.
    HWND dialog;
    std::string programFolder;
    HttpUrl url;
    InternetTimeouts timeouts;
    // These entries were already checked by ReadComponentList, so the worker downloads without
    // judging names again.
    std::vector<Component> components;
    CRunningProgram programToEnd; // held since it was found; nothing when none is to be ended
};

BEGIN_MESSAGE_TABLE(CUpdaterDlg, CDialog)
    ON_MESSAGE(WM_UPDATER_STATUS, OnStatus)
    ON_MESSAGE(WM_UPDATER_MESSAGE, OnWorkerMessage)
    ON_MESSAGE(WM_UPDATER_PROGRESS, OnProgress)
    ON_MESSAGE(WM_UPDATER_DONE, OnFilesDone)
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
END_MESSAGE_TABLE()

CUpdaterDlg::CUpdaterDlg(const std::string& programName, const std::string& version, const HttpUrl& url)
    : CDialog(IDD_PLUGRENEW_DIALOG), m_programName(programName), m_url(url),
      m_version(InstalledVersion(version, ModuleFolder() + MainProgramFileName)),
      m_iniFolder(ModuleFolder()),
      m_programFolder(m_iniFolder),
      m_icon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))), m_publicKey(LoadUpdateKey())
{
    // This is set before the session opens, so the session gets this receive timeout. The same
    // timeouts travel to the worker in FilesJob.
    m_timeouts.receiveMs = ReceiveTimeoutMs;
    m_session = OpenHttpSession(GetApp() != nullptr ? GetApp()->AppName() : std::string(), m_timeouts);
}

void CUpdaterDlg::DoDataExchange(CDataExchange& dx)
{
    DdxText(dx, IDC_UPDATER_STATUS, m_status);
}

BOOL CUpdaterDlg::OnInitDialog()
{
    // The text is read from the control first, so m_status, which DoDataExchange writes back to
    // it, starts with the template's text.
    m_status = GetItemText(IDC_UPDATER_STATUS);
    CDialog::OnInitDialog();
    SendMessageA(*this, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessageA(*this, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    // A property named after the application marks this window; OnDestroy removes it.
    if (GetApp() != nullptr)
        SetPropA(*this, GetApp()->AppName().c_str(), reinterpret_cast<HANDLE>(1));

    RECT own, screen;
    GetWindowRect(*this, &own);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // The window is centred in the work area: a 400-pixel-wide window in a 1920-pixel area
    // starting at 0 gets left 760.
    SetWindowPos(*this, nullptr, screen.left + (screen.right - screen.left - width) / 2,
                 screen.top + (screen.bottom - screen.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    SendDlgItemMessageA(*this, IDC_UPDATER_PICTURE, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(LoadBitmapA(GetModuleHandleA(nullptr),
                                                             MAKEINTRESOURCEA(IDB_UPDATER_PICTURE))));
    // The connection is made once here, and CheckVersion reuses it for each check.
    if (m_session)
        m_connection = ConnectHttp(m_session.Get(), m_url.server, m_url.port);
    // The range matches the percentages that OnProgress sets.
    SendDlgItemMessageA(*this, IDC_UPDATER_PROGRESS, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageA(*this, IDC_UPDATER_COMPONENTS, LB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>((m_programName + " " + m_version).c_str()));
    return TRUE;
}

void CUpdaterDlg::OnOK()
{
    OnNext();
}

void CUpdaterDlg::OnNext()
{
    // Checking, Latest and Updating fall to default, because the button is disabled in them; Enter
    // reaches this switch through OnOK.
    switch (m_state) {
    case State::Ready:
        StartUpdate();
        break;
    case State::Completed:
        CDialog::OnOK();
        break;
    case State::Start:
        CheckVersion();
        break;
    default:
        break; // the button is disabled in the other states
    }
}

void CUpdaterDlg::SetState(State state)
{
    m_state = state;
    UINT caption = IDS_CAPTION_NEXT;
    // In Updating, the Update caption shows while the next lines leave the button disabled.
    if (state == State::Ready || state == State::Updating)
        caption = IDS_CAPTION_UPDATE;
    else if (state == State::Completed)
        caption = IDS_CAPTION_COMPLETED;
    SetItemText(IDOK, LoadResString(caption));
    EnableWindow(GetDlgItem(IDOK), state == State::Start || state == State::Ready || state == State::Completed);
}

void CUpdaterDlg::ShowStatus(const std::string& status)
{
    m_status = status;
    // UpdateData(false) pushes m_status into the control and UpdateWindow paints it at once, since
    // CheckVersion blocks the UI thread while it downloads.
    UpdateData(false);
    UpdateWindow(GetDlgItem(IDC_UPDATER_STATUS));
}

void CUpdaterDlg::CheckVersion()
{
    SetState(State::Checking);
    ShowStatus(LoadResString(IDS_CONNECTING));
    // The previous cursor is restored after the fetch, whatever its result.
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    DownloadRequest request;
    request.secure = m_url.secure;
    request.object = m_url.object;
    // The description lands in update.ini beside the updater, where StartUpdate later reads the
    // component list.
    request.target = m_iniFolder + UpdateIniName;
    const DescriptionReport report = FetchSignedDescription(m_connection.Get(), m_timeouts, request, m_publicKey);
    SetCursor(cursor);
    if (report.result == DescriptionResult::SendFailed) {
        ShowStatus(LoadResString(IDS_CONNECTING_FAILED));
        // Only SendFailed also shows the internet error text. The state goes back to Start so that
        // the check can be run again.
        AppMessageBox(InternetErrorText(report.error), MB_OK);
        SetState(State::Start);
        return;
    }
    ShowStatus(LoadResString(IDS_READING_VERSION));
    // Anything but a whole 200 answer is a failure, so that an error page
    // never reads as "no newer version"; an unsigned or forged one changes
    // nothing on the disk.
    if (report.result != DescriptionResult::Verified) {
        SetState(State::Start);
        ShowStatus(LoadResString(report.result == DescriptionResult::NotSigned ? IDS_NOT_SIGNED
                                                                               : IDS_CONNECTING_FAILED));
        return;
    }
    // This reads the VERSION key of the program's section. When the key is absent, the installed
    // version itself is read.
    m_newVersion = ReadProfileText(request.target, m_programName, "VERSION", m_version);
    if (IsNewerVersion(m_newVersion, m_version)) {
        SetState(State::Ready);
        ShowStatus(FormatResString(IDS_NEW_UPDATE, m_programName.c_str(), m_newVersion.c_str()));
    } else {
        SetState(State::Latest);
        ShowStatus(LoadResString(IDS_LATEST));
    }
}

void CUpdaterDlg::StartUpdate()
{
    // This unique_ptr owns the job until a worker has started. On any early return, the job and
    // anything it holds are freed.
    auto job = std::make_unique<FilesJob>();
    job->dialog = *this;
    job->programFolder = m_programFolder;
    job->url = m_url;
    job->timeouts = m_timeouts;
    // The whole list is judged before anything is asked, ended or downloaded.
    std::string offending;
    // On a bad entry the state stays Ready, so Update can be pressed again once the status names
    // the offending FILE value.
    switch (ReadComponentList(m_iniFolder + UpdateIniName, m_programName, &job->components, &offending)) {
    case ComponentListResult::NotPlainFileName:
        ShowStatus(FormatResString(IDS_NOT_PLAIN_FILE_NAME, offending.c_str()));
        return;
    case ComponentListResult::MissingChecksum:
        ShowStatus(FormatResString(IDS_MISSING_CHECKSUM, offending.c_str()));
        return;
    case ComponentListResult::BadChecksumText:
        ShowStatus(FormatResString(IDS_BAD_CHECKSUM_TEXT, offending.c_str()));
        return;
    case ComponentListResult::Ready:
        break;
    }
    SetState(State::Updating);
    // Asked here, on the UI thread, before the worker starts; Cancel lets
    // the update go on with the program running. The program is held from
    // the moment it is found, so the answer can only end that process.
    CRunningProgram running;
    // When no program runs or Cancel is chosen, running releases its handle when this method ends,
    // and nothing is ended.
    if (running.Find(m_programName, m_programFolder) &&
        AppMessageBox(FormatResString(IDS_ASK_TERMINATE, m_programName.c_str()), MB_OKCANCEL) == IDOK)
        job->programToEnd = std::move(running);
    // A started worker takes ownership of the job. A failed start frees it and returns the state
    // to Ready.
    if (BeginWorkerThread(UpdateFilesThreadProc, job.get()) != 0)
        job.release();
    else
        SetState(State::Ready);
}

UINT CUpdaterDlg::UpdateFilesThreadProc(void* param)
{
    // The worker owns the job from here and frees it, with any held program handle, on every
    // return.
    const std::unique_ptr<FilesJob> job(static_cast<FilesJob*>(param));
    // SendMessage makes the worker wait until the dialog has handled the outcome. The lambda's 0
    // becomes the thread's exit code.
    auto done = [&](FilesOutcome outcome, int left) {
        SendMessageA(job->dialog, WM_UPDATER_DONE, outcome, left);
        return 0;
    };

    // End on an empty holder returns Gone, so this does nothing when no program is to be ended.
    // The result is not checked; a file still in use shows up later as ReplaceFailed.
    job->programToEnd.End(ProgramEndWaitMs);
    // The handle is closed before the downloads start.
    job->programToEnd.Release();

    // The worker opens its own session and connection rather than using the dialog's.
    CInternetHandle session = OpenHttpSession(GetApp() != nullptr ? GetApp()->AppName() : std::string(),
                                              job->timeouts);
    CInternetHandle connection;
    if (session)
        connection = ConnectHttp(session.Get(), job->url.server, job->url.port);
    // This counts the components whose new file waits beside the old one.
    int left = 0;
    for (const Component& component : job->components)
        if (!DownloadComponent(*job, connection.Get(), component, &left))
            return done(FilesStopped, left);
    // When every component is done, the outcome is FilesReplaced if no file was left waiting, and
    // otherwise FilesLeft with their count.
    return done(left == 0 ? FilesReplaced : FilesLeft, left);
}

bool CUpdaterDlg::DownloadComponent(const FilesJob& job, HINTERNET connection, const Component& component, int* left)
{
    // Both helpers send a pointer to a temporary string. That works because SendMessage returns
    // only after the dialog has used the string.
    auto status = [&](const std::string& text) {
        SendMessageA(job.dialog, WM_UPDATER_STATUS, 0, reinterpret_cast<LPARAM>(&text));
    };
    auto message = [&](const std::string& text, UINT type) {
        SendMessageA(job.dialog, WM_UPDATER_MESSAGE, type, reinterpret_cast<LPARAM>(&text));
    };
    const char* object = component.object.c_str();
    status(FormatResString(IDS_DOWNLOADING, object));
    // This is posted, not sent, because it only sets the bar; a 0 resets the bar for the new file.
    PostMessageA(job.dialog, WM_UPDATER_PROGRESS, 0, 0);

    DownloadRequest request;
    request.secure = job.url.secure;
    request.object = component.object;
    request.target = job.programFolder + component.fileName;
    request.sha256 = component.sha256;
    // Only a changed percentage is posted, so a thousand callbacks that all give 37 post just
    // once.
    int shown = 0;
    const DownloadReport report =
        DownloadFile(connection, job.timeouts, request, [&](ULONGLONG received, ULONGLONG length) {
            const int percent = ProgressPercent(received, length);
            if (percent != shown) {
                shown = percent;
                PostMessageA(job.dialog, WM_UPDATER_PROGRESS, static_cast<WPARAM>(percent), 0);
            }
        });

    // The file has ended: a moving bar stops, full.
    if (report.result == DownloadResult::Completed || report.result == DownloadResult::ReplaceFailed)
        PostMessageA(job.dialog, WM_UPDATER_PROGRESS, 100, 0);
    // True goes on to the next component. False stops the whole list, with a status or message
    // already shown.
    switch (report.result) {
    case DownloadResult::Completed:
        status(FormatResString(IDS_COMPONENT_COMPLETED, object));
        return true;
    case DownloadResult::ReplaceFailed:
        // The old file is in use: the new one waits beside it as ".upg".
        ++*left;
        status(FormatResString(IDS_NOT_REPLACED, object));
        return true;
    case DownloadResult::SendFailed:
        status(LoadResString(IDS_CONNECTING_FAILED));
        message(InternetErrorText(report.error), MB_OK);
        return false;
    case DownloadResult::NotFound:
        status(FormatResString(IDS_ABSENT, object));
        return false;
    case DownloadResult::BadStatus:
        status(FormatResString(IDS_BAD_STATUS, object, static_cast<unsigned long>(report.httpStatus)));
        return false;
    case DownloadResult::CreateFailed:
        message(LoadResString(IDS_DOWNLOAD_FAILED), MB_OK | MB_ICONERROR);
        return false;
    case DownloadResult::HashMismatch:
        status(FormatResString(IDS_CHECKSUM_MISMATCH, object));
        return false;
    case DownloadResult::TransferFailed:
    case DownloadResult::Incomplete:
    case DownloadResult::TooLong: // only for downloads into memory
        status(LoadResString(IDS_CONNECTING_FAILED));
        return false;
    }
    // This is reached only with a value that the switch does not list.
    return false;
}

LRESULT CUpdaterDlg::OnStatus(WPARAM, LPARAM text)
{
    // The pointer comes from the worker's SendMessage and is valid only during this call.
    ShowStatus(*reinterpret_cast<const std::string*>(text));
    return 0;
}

LRESULT CUpdaterDlg::OnWorkerMessage(WPARAM type, LPARAM text)
{
    AppMessageBox(*reinterpret_cast<const std::string*>(text), static_cast<UINT>(type));
    return 0;
}

LRESULT CUpdaterDlg::OnProgress(WPARAM percent, LPARAM)
{
    HWND bar = GetDlgItem(IDC_UPDATER_PROGRESS);
    const LONG_PTR style = GetWindowLongPtrA(bar, GWL_STYLE);
    // WPARAM is cast to int so that a negative percent reads as an unknown length.
    const bool unknown = static_cast<int>(percent) < 0;
    // No length, no percentage: a moving bar says that bytes still arrive.
    if (unknown != ((style & PBS_MARQUEE) != 0)) {
        // The style and the marquee change only when the mode switches; 30 is the marquee's update
        // interval in milliseconds.
        SetWindowLongPtrA(bar, GWL_STYLE, unknown ? style | PBS_MARQUEE : style & ~LONG_PTR(PBS_MARQUEE));
        SendMessageA(bar, PBM_SETMARQUEE, unknown, 30);
    }
    if (!unknown)
        SendMessageA(bar, PBM_SETPOS, percent, 0);
    return 0;
}

LRESULT CUpdaterDlg::OnFilesDone(WPARAM outcome, LPARAM left)
{
    // The status comes last: once it shows, the button is already in its new state.
    if (outcome == FilesReplaced) {
        // The first list line is replaced with the new version.
        SendDlgItemMessageA(*this, IDC_UPDATER_COMPONENTS, LB_DELETESTRING, 0, 0);
        SendDlgItemMessageA(*this, IDC_UPDATER_COMPONENTS, LB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>((m_programName + " " + m_newVersion).c_str()));
        // update.ini is deleted only after every component was replaced.
        DeleteFileA((m_iniFolder + UpdateIniName).c_str());
        SetState(State::Completed);
        ShowStatus(LoadResString(IDS_UPDATE_COMPLETED));
        return 0;
    }
    // "update.ini" stays, so that "Update" can be pressed again.
    SetState(State::Ready);
    // FilesStopped keeps the worker's last status text, while FilesLeft shows how many files wait.
    if (outcome == FilesLeft)
        ShowStatus(FormatResString(IDS_FILES_LEFT, static_cast<int>(left)));
    return 0;
}

LRESULT CUpdaterDlg::OnQueryDragIcon(WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(m_icon);
}

bool CUpdaterDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // While the state is Updating, the wait cursor is shown over the whole window.
    if (message == WM_SETCURSOR && m_state == State::Updating) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        *result = TRUE;
        return true;
    }
    // A minimised window paints its icon centred in the client area.
    if (message == WM_PAINT && IsIconic(*this)) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(*this, &paint);
        RECT client;
        GetClientRect(*this, &client);
        DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2,
                 (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2, m_icon);
        EndPaint(*this, &paint);
        *result = 0;
        return true;
    }
    return CDialog::WindowProc(message, wParam, lParam, result);
}

void CUpdaterDlg::OnDestroy()
{
    // Whatever ended the window, the main program comes back.
    const std::string program = m_programFolder + MainProgramFileName;
    // CreateProcessA may write into the command line, so it gets a modifiable string rather than a
    // constant.
    std::string commandLine = RestartCommandLine(m_programFolder);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The full path goes in as the application name, and the quoted path becomes the command
    // line's first token.
    if (CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process)) {
        // Both handles are closed at once, so the updater does not wait for the program.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    // The connection is closed before the session it was opened from.
    m_connection.Close();
    m_session.Close();
    if (GetApp() != nullptr)
        RemovePropA(*this, GetApp()->AppName().c_str());
}
