// Scrambling a quarantined file's content at any alignment: every byte is
// shifted by ScrambleShift, and restoring gives the content back.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte sets where the content starts, as behind a header of any length.
    const size_t offset = data[0] % 16;
    const size_t length = size - 1;
    std::vector<unsigned char> buffer(offset + length);
    std::memcpy(buffer.data() + offset, data + 1, length);

    ShiftBytes(buffer.data() + offset, length, ScrambleShift);
    for (size_t i = 0; i < length; ++i)
        Require(buffer[offset + i] == static_cast<unsigned char>(data[1 + i] + ScrambleShift), "every byte shifted");
    ShiftBytes(buffer.data() + offset, length, static_cast<unsigned char>(0x100 - ScrambleShift));
    Require(std::memcmp(buffer.data() + offset, data + 1, length) == 0, "restore gives the content back");
    return 0;
}
