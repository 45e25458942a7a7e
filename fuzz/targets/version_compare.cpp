// The comparison of the server's version text with the own one: any byte
// difference is another version, in either order, and a text is never
// another version of itself.
#include "FuzzInput.h"

#include "update/UpdateRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte says where the own version ends and the server's begins.
    const std::string both(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = data[0] % (both.size() + 1);
    const std::string own = both.substr(0, cut);
    const std::string server = both.substr(cut);

    const bool other = IsOtherVersion(server, own);
    Require(other == IsOtherVersion(own, server), "symmetric");
    Require(!IsOtherVersion(server, server) && !IsOtherVersion(own, own), "never another version of itself");
    Require(other == (server.size() != own.size() || server.compare(own) != 0), "byte by byte");
    return 0;
}
