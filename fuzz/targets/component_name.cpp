// A FILE value of "update.ini" from the server: the name it gives is the text
// after its last '/', and a name the check accepts never leaves the program
// folder, names no device and never the description itself.
#include "FuzzInput.h"

#include "update/ComponentNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string object(reinterpret_cast<const char*>(data), size);
    const std::string name = LocalFileName(object);
    Require(name.find('/') == std::string::npos, "no '/' in the local name");
    Require(object.size() >= name.size() && object.compare(object.size() - name.size(), name.size(), name) == 0,
            "the end of the object path");

    if (!IsPlainFileName(name))
        return 0;
    Require(!name.empty() && name != "." && name != "..", "names an entry");
    Require(name.find_first_of("\\/:") == std::string::npos, "of the folder itself");
    Require(name.find_first_of("*?\"<>|") == std::string::npos, "no wildcard");
    for (char c : name)
        Require(static_cast<unsigned char>(c) >= 32, "no control character");
    Require(name.back() != '.' && name.back() != ' ', "nothing the platform would drop");
    std::string base = UpperAscii(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    Require(base != "CON" && base != "NUL" && base != "AUX" && base != "PRN", "no device");
    Require(!(base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
              base[3] >= '0' && base[3] <= '9'),
            "no port");
    Require(UpperAscii(name) != "UPDATE.INI", "never the description");
    return 0;
}
