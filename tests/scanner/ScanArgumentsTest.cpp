// The console scanner's command line, as a table.
#include "scanner/ScanArguments.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

TEST(ParseScanArgumentsTest, OptionsAndTargets)
{
    // The rows show how arguments are normalised. Options match in any letter case, and repeats
    // are allowed. Each target gains a trailing backslash, so "E:" gives "E:\". A trailing "/"
    // becomes "\", and so does a trailing quote, as a command line leaves it after "C:\My
    // Folder\"". "/?" sets help, and once it does, neither an unknown option nor an empty target
    // is an error.
    const struct {
        Strings arguments;
        bool deep, quarantine, json, help;
        Strings roots;
    } cases[] = {
        {{}, false, false, false, false, {}},
        {{"/deep"}, true, false, false, false, {}},
        {{"/DEEP", "/Quarantine", "/jSoN"}, true, true, true, false, {}},
        {{"/json", "/json"}, false, false, true, false, {}},
        {{"E:"}, false, false, false, false, {"E:\\"}},
        {{"e:", "F:\\"}, false, false, false, false, {"e:\\", "F:\\"}},
        {{"C:\\Data", "/deep", "rel\\dir/"}, true, false, false, false, {"C:\\Data\\", "rel\\dir\\"}},
        {{"C:\\My Folder\""}, false, false, false, false, {"C:\\My Folder\\"}},
        {{"folder with space", "E:x"}, false, false, false, false, {"folder with space\\", "E:x\\"}},
        {{"/?"}, false, false, false, true, {}},
        // The usage whatever else stands beside it, bad words included.
        {{"/deep", "/?", "E:"}, true, false, false, true, {"E:\\"}},
        {{"/bogus", "/?"}, false, false, false, true, {}},
        {{"", "/?"}, false, false, false, true, {}},
    };
    for (const auto& c : cases) {
        ScanOptions options;
        // roots starts as "stale", so a pass must replace the roots rather than append to them. On
        // success, offending must stay "untouched".
        options.roots = {"stale"};
        std::string offending = "untouched";
        ASSERT_EQ(ArgumentError::None, ParseScanArguments(c.arguments, &options, &offending))
            << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(c.deep, options.deep) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(c.quarantine, options.quarantine) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(c.json, options.json) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(c.help, options.help) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ(c.roots, options.roots) << ::testing::PrintToString(c.arguments);
        EXPECT_EQ("untouched", offending);
    }
}

TEST(ParseScanArgumentsTest, BadWordsAreRefusedAndNamed)
{
    // Only exact option words count: "/dee", "/deeper", a lone "/" and "/quarantine:yes" are all
    // unknown. "-deep" is taken as a target. An empty target after a good one gives EmptyTarget
    // with "" as the offending word.
    const struct {
        Strings arguments;
        ArgumentError error;
        std::string offending;
    } cases[] = {
        {{"/x"}, ArgumentError::UnknownOption, "/x"},
        {{"/deep", "/deeper"}, ArgumentError::UnknownOption, "/deeper"},
        {{"/dee"}, ArgumentError::UnknownOption, "/dee"},
        {{"/"}, ArgumentError::UnknownOption, "/"},
        {{"-deep"}, ArgumentError::None, ""}, // a folder of that name
        {{"E:", "/quarantine:yes"}, ArgumentError::UnknownOption, "/quarantine:yes"},
        {{"E:", ""}, ArgumentError::EmptyTarget, ""},
    };
    for (const auto& c : cases) {
        ScanOptions options;
        options.roots = {"stale"};
        std::string offending = "untouched";
        EXPECT_EQ(c.error, ParseScanArguments(c.arguments, &options, &offending))
            << ::testing::PrintToString(c.arguments);
        // On an error the offending word is named and the options keep their earlier roots. Rows
        // expecting None check only the return value.
        if (c.error != ArgumentError::None) {
            EXPECT_EQ(c.offending, offending) << ::testing::PrintToString(c.arguments);
            EXPECT_EQ(Strings{"stale"}, options.roots) << "options changed on an error";
        }
    }
}

} // namespace
