// A throwaway signing key made with CNG at test time, and copies of the
// built programs given that key (and other settings) by replacing their
// resources: the programs under test are the shipped ones, not a second kind.
// Key making, signing and UpdateResource were probed under Wine 8 (x86_64 and i686).
#pragma once

#include <windows.h>

#include <bcrypt.h>

#include <string>

class TestSigningKey {
public:
    TestSigningKey();  // a new ECDSA P-256 pair; Valid() says whether it was made
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    bool Valid() const { return !m_publicBlob.empty(); }
    // The public half as the programs hold it (BCRYPT_ECCPUBLIC_BLOB).
    const std::string& PublicBlob() const { return m_publicBlob; }
    // The raw r||s signature of SHA-256(data); empty when signing failed.
    std::string Sign(const std::string& data) const;

private:
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
    std::string m_publicBlob;
};

// SHA-256 of `data` in lower-case hex, as "update.ini" writes a component's hash.
std::string Sha256Hex(const std::string& data);

// Replaces resource `id` of `type` in the program file `exe` with `bytes`,
// in the language the file already holds it in.
bool ReplaceResource(const std::string& exe, LPCSTR type, WORD id, const std::string& bytes);
// Replaces the update key the program `exe` carries.
bool ReplaceUpdateKey(const std::string& exe, const std::string& publicBlob);
// Gives the program file `to` the version resource of `from`.
bool CopyVersionResource(const std::string& from, const std::string& to);
// Replaces string `id` of the string table of `exe`, keeping the other
// strings of its block.
bool ReplaceString(const std::string& exe, UINT id, const std::string& text);
