/*
 * Installs an answerer through SetMessageBoxAnswerer for this object's lifetime: each box the
 * program shows gets its button from a chooser, and its text and type are recorded under a
 * critical section so test code on another thread can read them. AnswersInTurn and AnswersByText
 * build choosers, and PumpMessagesUntil keeps a thread's windows served while it waits.
 */
#include "support/MessageBoxAnswers.h"

#include "framework/MessageBox.h"

#include <memory>

// Delegates with a chooser that ignores the text and gives `answer` for every box.
MessageBoxAnswers::MessageBoxAnswers(int answer, AskedHook onAsked)
    : MessageBoxAnswers([answer](const std::string&) { return answer; }, std::move(onAsked))
{
}

MessageBoxAnswers::MessageBoxAnswers(AnswerChooser choose, AskedHook onAsked)
    : m_choose(std::move(choose)), m_onAsked(std::move(onAsked))
{
    // Ready before the answerer is installed, since the lambda enters it as soon as a box is
    // shown.
    InitializeCriticalSection(&m_lock);
    SetMessageBoxAnswerer([this](const std::string& text, UINT type) {
        // Once a hook or a waiting test has heard of this box the test may
        // end, and this object with it: everything of it is read before.
        EnterCriticalSection(&m_lock);
        const int answer = m_choose(text);
        const AskedHook hook = m_onAsked;
        m_texts.push_back(text);
        m_types.push_back(type);
        LeaveCriticalSection(&m_lock);
        // The hook runs outside the lock, so it may call Texts or WasAsked without deadlock.
        if (hook)
            hook(text);
        return answer;
    });
}

MessageBoxAnswers::~MessageBoxAnswers()
{
    // Uninstalled first, so boxes shown afterwards no longer reach this object.
    SetMessageBoxAnswerer(nullptr);
    DeleteCriticalSection(&m_lock);
}

std::vector<std::string> MessageBoxAnswers::Texts() const
{
    EnterCriticalSection(&m_lock);
    std::vector<std::string> texts = m_texts;
    LeaveCriticalSection(&m_lock);
    return texts;
}

std::vector<UINT> MessageBoxAnswers::Types(UINT mask) const
{
    EnterCriticalSection(&m_lock);
    std::vector<UINT> types = m_types;
    LeaveCriticalSection(&m_lock);
    // The mask is applied to the copy, outside the lock; MB_YESNO | MB_ICONWARNING with
    // MB_TYPEMASK gives MB_YESNO.
    for (UINT& type : types)
        type &= mask;
    return types;
}

bool MessageBoxAnswers::WasAsked(const std::string& part) const
{
    for (const std::string& text : Texts())
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

void MessageBoxAnswers::Clear()
{
    EnterCriticalSection(&m_lock);
    m_texts.clear();
    m_types.clear();
    LeaveCriticalSection(&m_lock);
}

AnswerChooser AnswersInTurn(std::vector<int> answers, int then)
{
    // The position lives in a shared_ptr so every copy of the std::function advances one counter;
    // AnswersInTurn({IDYES, IDNO}) gives IDYES, IDNO, then IDOK for each later box.
    auto next = std::make_shared<size_t>(0);
    return [answers = std::move(answers), then, next](const std::string&) {
        return *next < answers.size() ? answers[(*next)++] : then;
    };
}

AnswerChooser AnswersByText(std::map<std::string, int> answers, int otherwise)
{
    return [answers = std::move(answers), otherwise](const std::string& text) {
        const auto found = answers.find(text);
        return found != answers.end() ? found->second : otherwise;
    };
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        // Waits up to 10 ms for input instead of spinning, then dispatches every queued message
        // before testing `done` again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}
