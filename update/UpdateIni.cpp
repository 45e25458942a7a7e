#include "update/UpdateIni.h"

#include <windows.h>

#include <vector>

std::string ReadProfileText(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& fallback)
{
    std::vector<char> buffer(260);
    for (;;) {
        const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback.c_str(), buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), path.c_str());
        // A full buffer may mean the value was cut: read again with more room.
        if (length + 1 < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}
