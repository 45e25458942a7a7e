#include "framework/MessageBox.h"
#include "support/MessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

TEST(MessageBoxAnswers, RecordsEveryBoxAndAnswersInTurn)
{
    MessageBoxAnswers answers(AnswersInTurn({IDCANCEL, IDNO}));
    EXPECT_EQ(IDCANCEL, AppMessageBox("First?", MB_OKCANCEL));
    EXPECT_EQ(IDNO, AppMessageBox("Second?", MB_YESNO | MB_TOPMOST));
    EXPECT_EQ(IDOK, AppMessageBox("Done"));
    EXPECT_EQ((std::vector<std::string>{"First?", "Second?", "Done"}), answers.Texts());
    const std::vector<UINT> types = {MB_OKCANCEL | MB_ICONEXCLAMATION, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST,
                                     MB_OK | MB_ICONEXCLAMATION};
    EXPECT_EQ(types, answers.Types());
    EXPECT_TRUE(answers.WasAsked("cond"));
    answers.Clear();
    EXPECT_TRUE(answers.Texts().empty());
    EXPECT_FALSE(answers.WasAsked("cond"));
}

// A hook may end the test, and the answers with it (a test waiting for the
// last box of a worker returns at once): the box still gets its answer, read
// before the hook ran. The answers' memory is overwritten once they end, so
// that anything read later shows.
TEST(MessageBoxAnswers, HookThatEndsTheAnswersStillGetsTheAnswer)
{
    alignas(MessageBoxAnswers) unsigned char place[sizeof(MessageBoxAnswers)];
    new (place) MessageBoxAnswers(IDCANCEL, [&place](const std::string&) {
        unsigned char* const at = place;
        std::launder(reinterpret_cast<MessageBoxAnswers*>(at))->~MessageBoxAnswers();
        std::memset(at, 0xDD, sizeof(MessageBoxAnswers));
    });
    EXPECT_EQ(IDCANCEL, AppMessageBox("Last one?", MB_OKCANCEL));
}
