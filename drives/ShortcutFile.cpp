#include "drives/ShortcutFile.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <vector>

namespace {

// Longer than any path the platform opens; a text that fills it was cut.
const int LongTextCount = 32768;

class LinkObject {
public:
    // Made by `factory`, or looked up afresh without one.
    explicit LinkObject(IClassFactory* factory)
    {
        const HRESULT made =
            factory != nullptr
                ? factory->CreateInstance(nullptr, IID_IShellLinkW, reinterpret_cast<void**>(&m_link))
                : CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&m_link));
        if (FAILED(made))
            m_link = nullptr;
        if (m_link != nullptr && FAILED(m_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&m_file))))
            m_file = nullptr;
    }
    ~LinkObject()
    {
        if (m_file != nullptr)
            m_file->Release();
        if (m_link != nullptr)
            m_link->Release();
    }
    LinkObject(const LinkObject&) = delete;
    LinkObject& operator=(const LinkObject&) = delete;

    bool Load(const std::wstring& path) { return m_file != nullptr && SUCCEEDED(m_file->Load(path.c_str(), STGM_READ)); }
    IShellLinkW* operator->() const { return m_link; }

private:
    IShellLinkW* m_link = nullptr;
    IPersistFile* m_file = nullptr;
};

// A text read into `buffer`: false when it filled the buffer.
bool Fits(const std::vector<wchar_t>& buffer, std::wstring* text)
{
    size_t length = 0;
    while (length < buffer.size() && buffer[length] != L'\0')
        ++length;
    if (length + 1 >= buffer.size())
        return false;
    text->assign(buffer.data(), length);
    return true;
}

// A text that can be a path: not empty, no control characters, none of the
// characters a name cannot hold (a shell name like "::{…}" or a text the link
// object garbled is no path).
bool IsPathText(const std::wstring& text)
{
    if (text.empty())
        return false;
    const size_t start = text.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
    for (size_t i = start; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c < 0x20 || c == L'<' || c == L'>' || c == L'|' || c == L'*' || c == L'?' || c == L'"')
            return false;
        // A colon only after a drive letter.
        if (c == L':' && i != start + 1)
            return false;
    }
    return true;
}

ShortcutFacts ReadWith(IClassFactory* factory, const std::wstring& path)
{
    ShortcutFacts facts;
    LinkObject link(factory);
    if (!link.Load(path))
        return facts;
    std::vector<wchar_t> buffer(LongTextCount, L'\0');
    if (FAILED(link->GetArguments(buffer.data(), LongTextCount)) || !Fits(buffer, &facts.arguments)) {
        facts.read = ShortcutRead::TooLong;
        return facts;
    }
    // The shell starts what the IDList names, when the link has one: it must
    // name a file or folder. Without one the link's path is all there is.
    PIDLIST_ABSOLUTE idList = nullptr;
    if (SUCCEEDED(link->GetIDList(&idList)) && idList != nullptr) {
        std::fill(buffer.begin(), buffer.end(), L'\0');
        const bool fileSystem = SHGetPathFromIDListEx(idList, buffer.data(), LongTextCount, GPFIDL_DEFAULT) != FALSE;
        CoTaskMemFree(idList);
        if (!fileSystem || !Fits(buffer, &facts.target) || !IsPathText(facts.target)) {
            facts.target.clear();
            facts.read = ShortcutRead::NotAFileSystemTarget;
            return facts;
        }
        // Some link objects cut what they keep of a longer path at the old path
        // limit, and the cut path looks whole: one that reaches the limit is
        // not trusted.
        if (facts.target.size() >= MAX_PATH - 1) {
            facts.target.clear();
            facts.read = ShortcutRead::TooLong;
            return facts;
        }
        facts.read = ShortcutRead::Read;
        return facts;
    }
    std::fill(buffer.begin(), buffer.end(), L'\0');
    if (FAILED(link->GetPath(buffer.data(), LongTextCount, nullptr, SLGP_RAWPATH)) || !Fits(buffer, &facts.target)) {
        facts.target.clear();
        facts.read = ShortcutRead::TooLong;
        return facts;
    }
    if (!IsPathText(facts.target)) {
        facts.target.clear();
        facts.read = ShortcutRead::NotAFileSystemTarget;
        return facts;
    }
    facts.read = ShortcutRead::Read;
    return facts;
}

} // namespace

ShortcutFacts ReadShortcutFacts(const std::wstring& path)
{
    return ReadWith(nullptr, path);
}

CShortcutReader::CShortcutReader()
{
    // Each lookup of the link object is half a dozen registry reads, more
    // than reading the shortcut's own file takes.
    if (FAILED(CoGetClassObject(CLSID_ShellLink, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&m_factory))))
        m_factory = nullptr;
}

CShortcutReader::~CShortcutReader()
{
    if (m_factory != nullptr)
        m_factory->Release();
}

ShortcutFacts CShortcutReader::Read(const std::wstring& path) const
{
    return ReadWith(m_factory, path);
}
