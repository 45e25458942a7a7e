/*
 * Checks the form of a signature and of a public key blob before they are used. A signature must
 * be 64 bytes whose two halves are each a scalar from 1 to n - 1, compared byte by byte as
 * big-endian numbers against the group order; a key blob must have the blob length and its fixed
 * header.
 */
#include "update/SignatureRules.h"

const char SignatureSuffix[] = ".sig";

namespace {

// 32, the length of r and of s.
constexpr size_t HalfLength = RawSignatureLength / 2;

// The order n of the P-256 group, big-endian.
const unsigned char GroupOrder[HalfLength] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xBC, 0xE6, 0xFA, 0xAD, 0xA7, 0x17, 0x9E, 0x84, 0xF3, 0xB9, 0xCA, 0xC2, 0xFC, 0x63, 0x25, 0x51};

// A big-endian number of 32 bytes from 1 to n - 1.
bool IsScalar(const unsigned char* number)
{
    bool zero = true;
    for (size_t i = 0; i < HalfLength; ++i)
        zero = zero && number[i] == 0;
    if (zero)
        return false;
    // The first differing byte decides, as for big-endian numbers; a number equal to n in every
    // byte falls through to false.
    for (size_t i = 0; i < HalfLength; ++i)
        if (number[i] != GroupOrder[i])
            return number[i] < GroupOrder[i];
    return false; // equal to n
}

} // namespace

bool IsRawSignature(const std::string& bytes)
{
    if (bytes.size() != RawSignatureLength)
        return false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return IsScalar(data) && IsScalar(data + HalfLength);
}

bool IsUpdateKeyBlob(const std::string& bytes)
{
    // Only the magic and the coordinate length are checked; X and Y are left to the platform.
    static const char Header[] = {'E', 'C', 'S', '1', 32, 0, 0, 0};
    return bytes.size() == UpdateKeyLength && bytes.compare(0, sizeof Header, Header, sizeof Header) == 0;
}
