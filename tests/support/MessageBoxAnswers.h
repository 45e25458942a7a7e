// Answers the program's message boxes in place of the user, from whichever
// thread shows them, and records what was asked.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class MessageBoxAnswers {
public:
    // `onAsked` (optional) runs on the asking thread before the answer is given.
    explicit MessageBoxAnswers(int answer = IDOK, std::function<void(const std::string&)> onAsked = nullptr);
    ~MessageBoxAnswers();
    MessageBoxAnswers(const MessageBoxAnswers&) = delete;
    MessageBoxAnswers& operator=(const MessageBoxAnswers&) = delete;

    std::vector<std::string> Texts() const;

private:
    int m_answer;
    std::function<void(const std::string&)> m_onAsked;
    mutable CRITICAL_SECTION m_lock;
    std::vector<std::string> m_texts;
};

// Dispatches the calling thread's messages until `done` holds or `timeoutMs`
// passed; returns whether `done` held.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);
