/*
 * Checks a signature over update data with the platform's CNG API. The data is hashed with
 * SHA-256, the key blob is imported as an ECC public key under the ECDSA P-256 provider, and the
 * raw signature is verified against that digest. Two small wrappers close the provider and key
 * handles on every return path. A failure at any step yields false. The key is read from the
 * module's RCDATA resource and passed on only when IsUpdateKeyBlob accepts it.
 */
#include "update/UpdateSignature.h"

#include "update/UpdateKeyRes.h"

#include <bcrypt.h>

namespace {

// One CNG handle kind, closed when it goes.
class CAlgorithm {
public:
    explicit CAlgorithm(LPCWSTR name)
    {
        // A failed open leaves the handle null, which Get() reports and the destructor skips.
        if (BCryptOpenAlgorithmProvider(&m_handle, name, nullptr, 0) != 0)
            m_handle = nullptr;
    }
    ~CAlgorithm()
    {
        if (m_handle != nullptr)
            BCryptCloseAlgorithmProvider(m_handle, 0);
    }
    CAlgorithm(const CAlgorithm&) = delete;
    CAlgorithm& operator=(const CAlgorithm&) = delete;
    BCRYPT_ALG_HANDLE Get() const { return m_handle; }

private:
    BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class CKey {
public:
    CKey(BCRYPT_ALG_HANDLE algorithm, const std::string& blob)
    {
        // A null provider skips the import. Any import failure also leaves a null handle, so
        // IsSignedBy sees a key that did not load as an empty Get().
        if (algorithm == nullptr ||
            BCryptImportKeyPair(algorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &m_handle,
                                reinterpret_cast<PUCHAR>(const_cast<char*>(blob.data())),
                                static_cast<ULONG>(blob.size()), 0) != 0)
            m_handle = nullptr;
    }
    ~CKey()
    {
        if (m_handle != nullptr)
            BCryptDestroyKey(m_handle);
    }
    CKey(const CKey&) = delete;
    CKey& operator=(const CKey&) = delete;
    BCRYPT_KEY_HANDLE Get() const { return m_handle; }

private:
    BCRYPT_KEY_HANDLE m_handle = nullptr;
};

bool Sha256(const std::string& data, UCHAR (&digest)[32])
{
    CAlgorithm algorithm(BCRYPT_SHA256_ALGORITHM);
    BCRYPT_HASH_HANDLE hash = nullptr;
    // Nothing has been created when this returns, so there is no hash handle to destroy here.
    if (algorithm.Get() == nullptr || BCryptCreateHash(algorithm.Get(), &hash, nullptr, 0, nullptr, 0, 0) != 0)
        return false;
    const bool hashed = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                                       static_cast<ULONG>(data.size()), 0) == 0 &&
                        BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    // The hash is destroyed whether hashing succeeded or not; digest holds all 32 bytes only when
    // hashed is true.
    BCryptDestroyHash(hash);
    return hashed;
}

} // namespace

std::string LoadUpdateKey(HMODULE module)
{
    if (module == nullptr)
        module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_UPDATE_KEY), MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (found == nullptr)
        return std::string();
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        return std::string();
    // The std::string copies the resource bytes, so the result does not depend on the locked
    // resource memory.
    const std::string blob(static_cast<const char*>(data), SizeofResource(module, found));
    return IsUpdateKeyBlob(blob) ? blob : std::string();
}

bool IsSignedBy(const std::string& publicKey, const std::string& data, const std::string& signature)
{
    // The shape checks come first, so a malformed key or signature never reaches CNG.
    if (!IsUpdateKeyBlob(publicKey) || !IsRawSignature(signature))
        return false;
    UCHAR digest[32];
    if (!Sha256(data, digest))
        return false;
    CAlgorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
    CKey key(algorithm.Get(), publicKey);
    // A nonzero status, for a bad signature as for any other error, gives false.
    return key.Get() != nullptr &&
           BCryptVerifySignature(key.Get(), nullptr, digest, sizeof digest,
                                 reinterpret_cast<PUCHAR>(const_cast<char*>(signature.data())),
                                 static_cast<ULONG>(signature.size()), 0) == 0;
}
