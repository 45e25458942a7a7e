// Reading the component list of "update.ini" from a file.
#include "support/TempFolder.h"
#include "update/Components.h"

#include <gtest/gtest.h>

namespace {

// Writes `entries` under the section header into update.ini on each call, replacing the last one,
// so each case of a loop reads only its own entries.
class ComponentListTest : public testing::Test {
protected:
    ComponentListResult Read(const std::string& entries, std::vector<Component>* list, std::string* offending)
    {
        EXPECT_TRUE(WriteTestFile(m_folder / "update.ini", "[Plugwarden]\r\n" + entries));
        return ReadComponentList(m_folder / "update.ini", "Plugwarden", list, offending);
    }
    TempFolder m_folder;
};

TEST_F(ComponentListTest, EndsAtTheFirstMissingKeyWithTheirChecksums)
{
    std::vector<Component> list;
    std::string offending;
    const std::string hash(64, 'A');
    const std::string lower(64, 'b');
    // FILE2 is absent, so FILE3 is never read and the list holds two entries; the upper-case hash
    // is kept as written.
    ASSERT_EQ(ComponentListResult::Ready,
              Read("FILE0=/u/Plugwarden.exe\r\nSHA256_0=" + hash + "\r\nFILE1=SkinLoad.dll\r\nSHA256_1=" + lower +
                       "\r\nFILE3=/u/never.txt\r\n",
                   &list, &offending));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("/u/Plugwarden.exe", list[0].object);
    EXPECT_EQ("Plugwarden.exe", list[0].fileName);
    EXPECT_EQ(hash, list[0].sha256);
    EXPECT_EQ("SkinLoad.dll", list[1].fileName);
    EXPECT_EQ(lower, list[1].sha256);
}

// The list stays empty even when FILE0 was good, and `offending` holds the FILE value rather than
// the local name; a bad name is reported before a missing hash, and an empty SHA256_1 counts as
// missing rather than malformed.
TEST_F(ComponentListTest, OneBadEntryRefusesTheWholeList)
{
    const std::string ok = "FILE0=/u/ok.exe\r\nSHA256_0=" + std::string(64, 'a') + "\r\n";
    const struct {
        std::string entries;
        ComponentListResult result;
        const char* offending;
    } cases[] = {
        {ok + "FILE1=/u/..\\..\\Windows\\evil.exe\r\n", ComponentListResult::NotPlainFileName,
         "/u/..\\..\\Windows\\evil.exe"},
        {ok + "FILE1=/u/update.ini\r\n", ComponentListResult::NotPlainFileName, "/u/update.ini"},
        {"FILE0=/u/\r\n", ComponentListResult::NotPlainFileName, "/u/"},
        {"FILE0=/u/NUL.exe\r\n", ComponentListResult::NotPlainFileName, "/u/NUL.exe"},
        {"FILE0=/u/ok.exe\r\nSHA256_0=1234\r\n", ComponentListResult::BadChecksumText, "/u/ok.exe"},
        {"FILE0=/u/ok.exe\r\n", ComponentListResult::MissingChecksum, "/u/ok.exe"},
        {ok + "FILE1=/u/SkinLoad.dll\r\nSHA256_1=\r\n", ComponentListResult::MissingChecksum, "/u/SkinLoad.dll"},
    };
    // Fresh outputs per case, so a value left by an earlier case cannot pass this one.
    for (const auto& c : cases) {
        std::vector<Component> list;
        std::string offending;
        EXPECT_EQ(c.result, Read(c.entries, &list, &offending)) << c.entries;
        EXPECT_EQ(c.offending, offending) << c.entries;
        EXPECT_TRUE(list.empty()) << c.entries;
    }
}

} // namespace
