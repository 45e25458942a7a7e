// The header of a quarantine file, which anyone who can write into the
// folder can forge: a parsed origin fits its buffer and holds no line end, and
// a header written for an origin reads back as exactly that origin.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>
#include <memory>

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
