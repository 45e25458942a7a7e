// Answers the program's message boxes in place of the user, from whichever
// thread shows them, and records what was asked.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Chooses the button pressed for a box from its text; called on the asking
// thread, one box at a time.
using AnswerChooser = std::function<int(const std::string& text)>;

// Runs on the asking thread while the box is up, after it has been recorded.
using AskedHook = std::function<void(const std::string& text)>;

class MessageBoxAnswers {
public:
    explicit MessageBoxAnswers(int answer = IDOK, AskedHook onAsked = nullptr);
    explicit MessageBoxAnswers(AnswerChooser choose, AskedHook onAsked = nullptr);
    ~MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    // The texts asked, in order.
    std::vector<std::string> Texts() const;
    // Their complete types (buttons, icon and flags) in the same order, each
    // reduced to the bits of `mask` (MB_TYPEMASK: the buttons alone).
    std::vector<UINT> Types(UINT mask = ~0u) const;
    // Whether a text asked so far contains `part`.
    bool WasAsked(const std::string& part) const;
    // Forgets what was asked so far.
    void Clear();

private:
    AnswerChooser m_choose;
    AskedHook m_onAsked;
    mutable CRITICAL_SECTION m_lock;
    std::vector<std::string> m_texts;
    std::vector<UINT> m_types;
};

// `answers` for the first boxes in turn, then `then` for every later one.
AnswerChooser AnswersInTurn(std::vector<int> answers, int then = IDOK);

// The answer listed for a box's exact text, `otherwise` for any other text.
AnswerChooser AnswersByText(std::map<std::string, int> answers, int otherwise = IDOK);

// Dispatches the calling thread's messages until `done` holds or `timeoutMs`
// passed; returns whether `done` held.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);
