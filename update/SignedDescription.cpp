/*
 * Fetches the description and its detached signature into memory with two GETs on one connection
 * and checks the signature with IsSignedBy. Only then is the description written to its target,
 * through a temporary ".upg" file that is renamed over it. An unanswered request gives SendFailed
 * with the platform error; other download failures give Failed for the description and NotSigned
 * for the signature.
 */
#include "update/SignedDescription.h"

#include "update/UpdateSignature.h"

namespace {

// error stays 0 except for SendFailed.
DescriptionReport Report(DescriptionResult result, DWORD error = 0)
{
    DescriptionReport report;
    report.result = result;
    report.error = error;
    return report;
}

bool SaveWhole(const std::string& path, const std::string& bytes)
{
    const std::string part = path + DownloadSuffix;
    // Share mode 0 keeps others from opening the temporary file while it is written.
    HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // The cast to DWORD cannot cut: the description is at most MaxDescriptionLength bytes.
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                       written == bytes.size();
    // The handle is closed before the rename in every case; any failure deletes the temporary file
    // and leaves the target as it was.
    if (!CloseHandle(file) || !whole ||
        !MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(part.c_str());
        return false;
    }
    return true;
}

} // namespace

DescriptionReport FetchSignedDescription(HINTERNET connection, const InternetTimeouts& timeouts,
                                         const DownloadRequest& request, const std::string& publicKey)
{
    std::string description;
    // A description over the limit ends as TooLong and so as Failed.
    const DownloadReport got = DownloadBytes(connection, timeouts, request, MaxDescriptionLength, &description);
    if (got.result == DownloadResult::SendFailed)
        return Report(DescriptionResult::SendFailed, got.error);
    if (got.result != DownloadResult::Completed)
        return Report(DescriptionResult::Failed);

    // Same server, security and target; only the object gains ".sig", so "/u/update.ini" becomes
    // "/u/update.ini.sig".
    DownloadRequest signatureRequest = request;
    signatureRequest.object += SignatureSuffix;
    std::string signature;
    // One byte more than a signature has tells a longer answer from a whole one.
    const DownloadReport signatureReport =
        DownloadBytes(connection, timeouts, signatureRequest, RawSignatureLength + 1, &signature);
    if (signatureReport.result == DownloadResult::SendFailed)
        return Report(DescriptionResult::SendFailed, signatureReport.error);
    // An HTTP error, an over-long answer or a failed check all give NotSigned, and the description
    // is not saved.
    if (signatureReport.result != DownloadResult::Completed || !IsSignedBy(publicKey, description, signature))
        return Report(DescriptionResult::NotSigned);
    if (!SaveWhole(request.target, description))
        return Report(DescriptionResult::Failed);
    return Report(DescriptionResult::Verified);
}
