// UTF-8 as a quarantine file's marked origin holds it, and the long form of a
// path: every wide text comes back from its UTF-8 unchanged, bytes that decode
// are the one encoding of their text, and the long form is undone exactly.
#include "FuzzInput.h"

#include "framework/WideText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::wstring decoded = L"untouched";
    if (WideFromUtf8(bytes, &decoded)) {
        std::string encoded;
        Require(Utf8FromWide(decoded, &encoded), "decoded text encodes");
        Require(encoded == bytes, "one encoding per text");
    } else {
        Require(decoded == L"untouched", "a refusal writes nothing");
    }

    const std::wstring units = WideUnits(bytes);
    std::string utf8;
    Require(Utf8FromWide(units, &utf8), "16-bit units always encode");
    std::wstring back;
    Require(WideFromUtf8(utf8, &back) && back == units, "and come back unchanged");

    const std::wstring longForm = LongPathForm(units);
    Require(longForm == units || longForm.size() > units.size(), "only a prefix is added");
    Require(OrdinaryPathForm(longForm) == OrdinaryPathForm(units), "the long form is undone");
    if (units.size() < OrdinaryPathLimit)
        Require(longForm == units, "short paths stay as they are");
    return 0;
}
