/*
 * Runs one update check: splits the URL, opens a session and a connection, and fetches and
 * verifies the description into the program folder. It then reads the version and, only when that
 * is higher than the own one, the component list and the change text. The worker thread owns the
 * job, waits the delay, runs the check and sends any offer to the dialog, waiting for it to be
 * handled.
 */
#include "update/UpdateCheck.h"

#include "framework/Url.h"
#include "update/Components.h"
#include "update/SignedDescription.h"
#include "update/UpdateIni.h"

#include <memory>

UpdateCheckResult CheckForUpdate(const UpdateCheckJob& job, UpdateOffer* offer)
{
    HttpUrl url;
    // Any setup failure is reported as Failed, like a failed download.
    if (!SplitHttpUrl(job.url, &url))
        return UpdateCheckResult::Failed;
    CInternetHandle session = OpenHttpSession(job.agent, job.timeouts);
    if (!session)
        return UpdateCheckResult::Failed;
    CInternetHandle connection = ConnectHttp(session.Get(), url.server, url.port);
    if (!connection)
        return UpdateCheckResult::Failed;
    DownloadRequest request;
    request.secure = url.secure;
    request.object = url.object;
    request.target = job.programFolder + UpdateIniName;
    // Only Verified goes on to read the saved file; every other result returns at once.
    switch (FetchSignedDescription(connection.Get(), job.timeouts, request, job.publicKey).result) {
    case DescriptionResult::Verified:
        break;
    case DescriptionResult::NotSigned:
        return UpdateCheckResult::NotSigned;
    case DescriptionResult::SendFailed:
    case DescriptionResult::Failed:
        return UpdateCheckResult::Failed;
    }
    // Without a VERSION key the own version is the fallback, which is never newer, so the result
    // is Latest.
    const std::string version = ReadProfileText(request.target, ProductSection, "VERSION", job.ownVersion);
    if (!IsNewerVersion(version, job.ownVersion))
        return UpdateCheckResult::Latest;
    // Nothing is offered that the updater would then refuse.
    std::vector<Component> components;
    std::string offending;
    // Any result other than Ready gives Refused before offer is touched.
    if (ReadComponentList(request.target, ProductSection, &components, &offending) != ComponentListResult::Ready)
        return UpdateCheckResult::Refused;
    // offer may be null when only the result is wanted.
    if (offer != nullptr) {
        offer->version = version;
        offer->change = ReadProfileText(request.target, ProductSection, "CHANGE", job.defaultChange);
    }
    return UpdateCheckResult::Offered;
}

UINT UpdateCheckThreadProc(void* param)
{
    // The unique_ptr deletes the job on every return.
    const std::unique_ptr<UpdateCheckJob> job(static_cast<UpdateCheckJob*>(param));
    Sleep(job->delayMs);
    UpdateOffer offer;
    if (CheckForUpdate(*job, &offer) == UpdateCheckResult::Offered)
        SendMessageA(job->dialog, WM_WEBCHECK_OFFER, 0, reinterpret_cast<LPARAM>(&offer));
    return 0;
}
