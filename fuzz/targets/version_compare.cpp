// The comparison of the server's version with the own one: never newer than
// itself, never both ways, transitive, a malformed text is never newer nor
// older, leading zeros and trailing ".0" change nothing, and where the numbers
// fit 64 bits it agrees with a plain comparison of numbers.
#include "FuzzInput.h"

#include "update/UpdateRules.h"

#include <vector>

namespace {

// The numbers of a version text whose numbers all fit 18 digits; false otherwise.
bool SmallNumbers(const std::string& text, std::vector<unsigned long long>* numbers)
{
    if (!IsVersionText(text))
        return false;
    numbers->assign(1, 0);
    size_t digits = 0;
    for (char c : text) {
        if (c == '.') {
            numbers->push_back(0);
            digits = 0;
        } else if (++digits > 18) {
            return false;
        } else {
            numbers->back() = numbers->back() * 10 + static_cast<unsigned long long>(c - '0');
        }
    }
    return true;
}

bool Above(std::vector<unsigned long long> a, std::vector<unsigned long long> b)
{
    const size_t count = a.size() > b.size() ? a.size() : b.size();
    a.resize(count);
    b.resize(count);
    return a > b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = SplitAtZero(data, size, 3);
    const std::string& a = parts[0];
    const std::string& b = parts[1];
    const std::string& c = parts[2];

    const bool ab = IsNewerVersion(a, b);
    Require(!IsNewerVersion(a, a) && !IsNewerVersion(b, b), "never newer than itself");
    Require(!(ab && IsNewerVersion(b, a)), "never newer both ways");
    if (ab && IsNewerVersion(b, c))
        Require(IsNewerVersion(a, c), "transitive");
    if (!IsVersionText(a) || !IsVersionText(b))
        Require(!ab && !IsNewerVersion(b, a), "a malformed text is never newer nor older");
    if (IsVersionText(a)) {
        Require(IsNewerVersion(a + ".0", b) == ab, "a trailing .0 changes nothing");
        Require(IsNewerVersion("0" + a, b) == ab, "a leading zero changes nothing");
        Require(IsNewerVersion(a + ".1", a), "one more number is newer");
    }
    std::vector<unsigned long long> numbersA;
    std::vector<unsigned long long> numbersB;
    if (SmallNumbers(a, &numbersA) && SmallNumbers(b, &numbersB))
        Require(ab == Above(numbersA, numbersB), "as numbers");
    return 0;
}
