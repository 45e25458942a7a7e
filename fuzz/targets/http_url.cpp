// The update URL of the updater's command line: a split URL has a server, a
// port from 1 to 65535 and an object beginning with '/', is secure exactly
// when it begins with "https://", a refused one leaves the parts untouched,
// and the parts written as a URL split the same again.
#include "FuzzInput.h"

#include "framework/Url.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    HttpUrl parts;
    parts.server = "untouched";
    if (!SplitHttpUrl(url, &parts)) {
        Require(parts.server == "untouched" && parts.port == 80 && parts.object.empty() && !parts.secure,
                "a refusal writes nothing");
        return 0;
    }
    Require(!parts.server.empty() && parts.server.find_first_of("/:@") == std::string::npos, "a server name");
    Require(parts.port != 0, "a port");
    Require(parts.secure == (UpperAscii(url.substr(0, 8)) == "HTTPS://"), "secure by its scheme");
    Require(!parts.object.empty() && parts.object[0] == '/', "an object");

    HttpUrl again;
    const std::string scheme = parts.secure ? "https://" : "http://";
    Require(SplitHttpUrl(scheme + parts.server + ":" + std::to_string(parts.port) + parts.object, &again),
            "written again, it splits");
    Require(again.secure == parts.secure && again.server == parts.server && again.port == parts.port &&
                again.object == parts.object,
            "into the same parts");
    return 0;
}
