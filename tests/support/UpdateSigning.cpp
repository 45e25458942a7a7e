/*
 * Makes a throwaway ECDSA P-256 key pair with CNG, signs SHA-256 digests with it, and rewrites
 * resources in program files so built copies carry a test key, version or strings. TestSigningKey
 * owns its algorithm and key handles from construction to destruction, and its public blob stays
 * empty if any step fails. Each resource helper first reads the resource to learn that it exists
 * and in which language, then writes the new bytes in that same language within one
 * BeginUpdateResource/EndUpdateResource pair.
 */
#include "support/UpdateSigning.h"

#include "update/UpdateKeyRes.h"

#include <vector>

TestSigningKey::TestSigningKey()
{
    // CNG calls return 0 (STATUS_SUCCESS) on success; any other status stops construction with an
    // empty blob, so Valid() is false.
    if (BCryptOpenAlgorithmProvider(&m_algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0) != 0) {
        // Cleared so the destructor does not close a provider that was never opened.
        m_algorithm = nullptr;
        return;
    }
    // A key made but not finalized is still destroyed by the destructor, since m_key is set.
    if (BCryptGenerateKeyPair(m_algorithm, &m_key, 256, 0) != 0 || BCryptFinalizeKeyPair(m_key, 0) != 0)
        return;
    ULONG length = 0;
    // The first export, without a buffer, only reports the size the blob needs.
    if (BCryptExportKey(m_key, nullptr, BCRYPT_ECCPUBLIC_BLOB, nullptr, 0, &length, 0) != 0)
        return;
    std::string blob(length, '\0');
    // The second call writes the blob and may report a shorter length, so only that many bytes are
    // kept.
    if (BCryptExportKey(m_key, nullptr, BCRYPT_ECCPUBLIC_BLOB, reinterpret_cast<PUCHAR>(&blob[0]), length, &length,
                        0) == 0)
        m_publicBlob = blob.substr(0, length);
}

TestSigningKey::~TestSigningKey()
{
    if (m_key != nullptr)
        BCryptDestroyKey(m_key);
    if (m_algorithm != nullptr)
        BCryptCloseAlgorithmProvider(m_algorithm, 0);
}

namespace {

// Hashes data into a 32-byte digest. The provider is closed on every path after it opens, and the
// hash object is destroyed only if it was created.
bool Sha256(const std::string& data, UCHAR (&digest)[32])
{
    BCRYPT_ALG_HANDLE sha = nullptr;
    if (BCryptOpenAlgorithmProvider(&sha, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0)
        return false;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool hashed = BCryptCreateHash(sha, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    hashed = hashed &&
             BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
                            static_cast<ULONG>(data.size()), 0) == 0 &&
             BCryptFinishHash(hash, digest, sizeof digest, 0) == 0;
    if (hash != nullptr)
        BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(sha, 0);
    return hashed;
}

} // namespace

// Lower-case hex of the digest, two characters per byte; for example byte 0xBA gives "ba". Returns
// an empty string when hashing fails.
std::string Sha256Hex(const std::string& data)
{
    UCHAR digest[32];
    if (!Sha256(data, digest))
        return std::string();
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (UCHAR value : digest) {
        text += Digits[value >> 4];
        text += Digits[value & 15];
    }
    return text;
}

// A P-256 signature is r and s of 32 bytes each, so any result other than exactly 64 bytes, a
// missing key or a failed hash gives an empty string.
std::string TestSigningKey::Sign(const std::string& data) const
{
    UCHAR digest[32];
    const bool hashed = m_key != nullptr && Sha256(data, digest);
    std::string signature(64, '\0');
    ULONG length = 0;
    if (!hashed || BCryptSignHash(m_key, nullptr, digest, sizeof digest, reinterpret_cast<PUCHAR>(&signature[0]),
                                  64, &length, 0) != 0 ||
        length != 64)
        return std::string();
    return signature;
}

namespace {

// Returning FALSE stops the enumeration after the first language, which is written through found.
BOOL CALLBACK FirstLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR found)
{
    *reinterpret_cast<WORD*>(found) = language;
    return FALSE;
}

// The bytes and language of resource `id` of `type` in `exe`; false when it has none.
bool ReadResource(const std::string& exe, LPCSTR type, WORD id, std::string* bytes, WORD* language)
{
    // Loaded as a data file, so the program's code is never run.
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        return false;
    bool read = false;
    *language = 0xFFFF;
    // 0xFFFF is set just before as a "none found" marker; if no language is enumerated it stays,
    // and the lookup is skipped.
    EnumResourceLanguagesA(module, type, MAKEINTRESOURCEA(id), FirstLanguage, reinterpret_cast<LONG_PTR>(language));
    HRSRC found = *language != 0xFFFF ? FindResourceExA(module, type, MAKEINTRESOURCEA(id), *language) : nullptr;
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (const void* data = loaded != nullptr ? LockResource(loaded) : nullptr) {
        // SizeofResource gives the exact byte count; the locked data needs no freeing and is read
        // before FreeLibrary unmaps it.
        bytes->assign(static_cast<const char*>(data), SizeofResource(module, found));
        read = true;
    }
    FreeLibrary(module);
    return read;
}

// FALSE keeps the file's other resources. EndUpdateResource discards the pending change when
// UpdateResource failed, and the result is true only if both the update and the commit succeed.
bool WriteResource(const std::string& exe, LPCSTR type, WORD id, WORD language, const std::string& bytes)
{
    HANDLE update = BeginUpdateResourceA(exe.c_str(), FALSE);
    if (update == nullptr)
        return false;
    const bool replaced = UpdateResourceA(update, type, MAKEINTRESOURCEA(id), language,
                                          const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size())) != FALSE;
    return EndUpdateResourceA(update, !replaced) != FALSE && replaced;
}

} // namespace

bool ReplaceResource(const std::string& exe, LPCSTR type, WORD id, const std::string& bytes)
{
    // The old bytes are not used: reading them only proves the resource exists and yields its
    // language.
    std::string old;
    WORD language = 0;
    return ReadResource(exe, type, id, &old, &language) && WriteResource(exe, type, id, language, bytes);
}

// Only version resource 1 is copied, in the language from holds it in.
bool CopyVersionResource(const std::string& from, const std::string& to)
{
    std::string bytes;
    WORD language = 0;
    return ReadResource(from, MAKEINTRESOURCEA(16) /* RT_VERSION */, 1, &bytes, &language) &&
           WriteResource(to, MAKEINTRESOURCEA(16), 1, language, bytes);
}

bool ReplaceUpdateKey(const std::string& exe, const std::string& publicBlob)
{
    return ReplaceResource(exe, MAKEINTRESOURCEA(10) /* RT_RCDATA */, IDR_UPDATE_KEY, publicBlob);
}

// String id N lives in block N/16+1 at slot N%16; for example id 35 is block 3, slot 3.
bool ReplaceString(const std::string& exe, UINT id, const std::string& text)
{
    // A block holds 16 strings, each its length in UTF-16 units and the units.
    const WORD block = static_cast<WORD>(id / 16 + 1);
    std::string bytes;
    WORD language = 0;
    // A missing block makes the call fail instead of creating a new block.
    if (!ReadResource(exe, MAKEINTRESOURCEA(6) /* RT_STRING */, block, &bytes, &language))
        return false;
    std::vector<std::wstring> strings;
    size_t at = 0;
    // All 16 slots must parse, or the call fails, so a truncated block is never rewritten.
    for (int i = 0; i < 16; ++i) {
        if (at + 2 > bytes.size())
            return false;
        // Lengths and units are little-endian 16-bit values; an empty slot is just a two-byte zero
        // length.
        const size_t length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
        // A length of 5 needs 2 + 10 bytes from at; if fewer remain the block is rejected.
        if (at + 2 + length * 2 > bytes.size())
            return false;
        std::wstring string(length, L'\0');
        for (size_t k = 0; k < length; ++k)
            string[k] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at + 2 + 2 * k]) |
                                             static_cast<unsigned char>(bytes[at + 3 + 2 * k]) << 8);
        strings.push_back(string);
        at += 2 + length * 2;
    }
    // Each char of text becomes one UTF-16 unit.
    strings[id % 16] = std::wstring(text.begin(), text.end());
    std::string rebuilt;
    for (const std::wstring& string : strings) {
        // The rebuilt block uses the same layout it was parsed from, so the other 15 strings come
        // back unchanged.
        rebuilt += static_cast<char>(string.size() & 0xFF);
        rebuilt += static_cast<char>(string.size() >> 8);
        for (wchar_t c : string) {
            rebuilt += static_cast<char>(c & 0xFF);
            rebuilt += static_cast<char>((c >> 8) & 0xFF);
        }
    }
    return ReplaceResource(exe, MAKEINTRESOURCEA(6), block, rebuilt);
}
