// The header of a quarantine file, which anyone who can write into the
// folder can forge: a parsed origin fits its buffer and holds no line end, and
// a header written for an origin reads back as exactly that origin, in either
// form (plain bytes, or the marker and UTF-8).
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>
#include <memory>

namespace {

void CheckBothForms(const uint8_t* data, size_t size)
{
    // Reading: the store reads at most a marked header's length.
    const size_t read = size < QuarantineWideHeaderMaxLength ? size : QuarantineWideHeaderMaxLength;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[read + 1]);
    std::memcpy(bytes.get(), data, read);
    QuarantineHeader parsed;
    if (ParseQuarantineHeader(bytes.get(), read, &parsed)) {
        Require(parsed.length <= read && bytes[parsed.length - 2] == '\r' && bytes[parsed.length - 1] == '\n',
                "ends with CR LF inside the bytes read");
        if (parsed.marked) {
            Require(bytes[QuarantineSignatureLength] == QuarantineUtf8Marker, "marked");
            Require(!parsed.origin.empty() && parsed.origin.size() < QuarantineWidePathLength, "fits the path room");
            Require(parsed.origin.find_first_of(std::wstring(L"\r\n\0", 3)) == std::wstring::npos, "no line end");
            bool plainForm = parsed.origin.size() < QuarantinePathLength;
            for (wchar_t c : parsed.origin)
                plainForm = plainForm && static_cast<unsigned long>(c) < 0x80;
            Require(plainForm || MakeQuarantineHeader(parsed.origin) ==
                                     std::string(reinterpret_cast<const char*>(bytes.get()), parsed.length),
                    "one way to write a marked origin");
        } else {
            Require(parsed.plainOrigin.size() < QuarantinePathLength, "a plain origin fits its buffer");
        }
    }

    // Writing: the input as 16-bit units, which reads back unchanged or is refused.
    const std::wstring origin = WideUnits(std::string(reinterpret_cast<const char*>(data), size));
    const std::string header = MakeQuarantineHeader(origin);
    if (header.empty())
        return;
    QuarantineHeader back;
    Require(ParseQuarantineHeader(reinterpret_cast<const unsigned char*>(header.data()), header.size(), &back),
            "a written wide header reads back");
    Require(back.length == header.size(), "as a whole");
    const std::wstring plain(back.plainOrigin.begin(), back.plainOrigin.end());
    Require((back.marked ? back.origin : plain) == origin, "as the same wide origin");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly the bytes read, as the store reads at most a header's length.
    const size_t read = size < QuarantineHeaderMaxLength ? size : QuarantineHeaderMaxLength;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[read + 1]);
    std::memcpy(bytes.get(), data, read);
    size_t originLength = 0;
    if (ParseQuarantineHeader(bytes.get(), read, &originLength)) {
        Require(originLength < QuarantinePathLength, "the origin fits its buffer");
        Require(std::memcmp(bytes.get(), QuarantineSignature, QuarantineSignatureLength) == 0, "the signature");
        const unsigned char* origin = bytes.get() + QuarantineSignatureLength;
        Require(std::memchr(origin, '\r', originLength) == nullptr && std::memchr(origin, '\n', originLength) == nullptr,
                "no line end in the origin");
        Require(origin[originLength] == '\r' && origin[originLength + 1] == '\n', "ends with CR LF");
    }

    CheckBothForms(data, size);

    // Writing: the input as an origin path, which reads back unchanged or is refused.
    const std::string origin = CText(std::string(reinterpret_cast<const char*>(data), size));
    unsigned char header[QuarantineHeaderMaxLength];
    std::memset(header, 0x5C, sizeof header);
    const size_t headerLength = MakeQuarantineHeader(origin.c_str(), header);
    if (headerLength == 0) {
        for (unsigned char byte : header)
            Require(byte == 0x5C, "a refused origin writes nothing");
        return 0;
    }
    Require(headerLength == QuarantineSignatureLength + origin.size() + 2, "the header's length");
    size_t parsedLength = 0;
    Require(ParseQuarantineHeader(header, headerLength, &parsedLength), "a written header reads back");
    Require(parsedLength == origin.size() &&
                std::memcmp(header + QuarantineSignatureLength, origin.data(), parsedLength) == 0,
            "as the same origin");
    return 0;
}
