// The ".sig" bytes from the server and the key blob: a signature is taken
// only at 64 bytes with r and s each from 1 to the group order minus 1 (its
// halves compared with the order digit by digit here), and a key blob only
// at 72 bytes starting "ECS1" and 32.
#include "FuzzInput.h"

#include "update/SignatureRules.h"

namespace {

const char OrderHex[] = "FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551";

std::string Hex(const std::string& bytes)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        text += Digits[static_cast<unsigned char>(c) >> 4];
        text += Digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

// Hex texts of one length compare like the numbers they write.
bool IsScalar(const std::string& half)
{
    return Hex(half) != std::string(64, '0') && Hex(half) < OrderHex;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool raw = IsRawSignature(bytes);
    if (size != RawSignatureLength)
        Require(!raw, "only 64 bytes");
    else
        Require(raw == (IsScalar(bytes.substr(0, 32)) && IsScalar(bytes.substr(32))), "r and s below the order");

    const bool key = IsUpdateKeyBlob(bytes);
    Require(key == (size == UpdateKeyLength && bytes.compare(0, 8, std::string("ECS1\x20\0\0\0", 8)) == 0),
            "an ECC public key blob of P-256");
    return 0;
}
