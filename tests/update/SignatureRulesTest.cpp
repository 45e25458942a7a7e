// What a signature and the built-in key must look like before CNG sees them;
// built natively under the sanitizers as well.
#include "update/SignatureRules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A big-endian 32-byte number from its hex digits.
std::string Number(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

const std::string Order = Number("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551");
const std::string OrderMinusOne = Number("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632550");
const std::string One = std::string(31, '\0') + '\1';
const std::string Zero(32, '\0');
const std::string Max(32, '\xFF');

TEST(IsRawSignatureTest, TwoScalarsOfThirtyTwoBytes)
{
    const struct {
        const char* name;
        std::string bytes;
        bool raw;
    } cases[] = {
        {"one and one", One + One, true},
        {"largest", OrderMinusOne + OrderMinusOne, true},
        {"r is zero", Zero + One, false},
        {"s is zero", One + Zero, false},
        {"r is the order", Order + One, false},
        {"s is the order", One + Order, false},
        {"s above the order", One + Max, false},
        {"63 bytes", (One + One).substr(1), false},
        {"65 bytes", One + One + '\1', false},
        {"empty", "", false},
        // openssl's DER form of a signature: 0x30, length, two INTEGERs.
        {"DER", std::string("\x30\x44\x02\x20", 4) + One + std::string("\x02\x20", 2) + One, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.raw, IsRawSignature(c.bytes)) << c.name;
}

TEST(IsUpdateKeyBlobTest, MagicLengthAndSize)
{
    const std::string header("ECS1\x20\0\0\0", 8);
    const std::string point(64, '\x11');
    EXPECT_TRUE(IsUpdateKeyBlob(header + point));
    EXPECT_FALSE(IsUpdateKeyBlob(header + point + '\0'));
    EXPECT_FALSE(IsUpdateKeyBlob(header + point.substr(1)));
    EXPECT_FALSE(IsUpdateKeyBlob(std::string("ECS3\x20\0\0\0", 8) + point)) << "a private key blob";
    EXPECT_FALSE(IsUpdateKeyBlob(std::string("ECS1\x30\0\0\0", 8) + point));
    EXPECT_FALSE(IsUpdateKeyBlob(""));
}

} // namespace
