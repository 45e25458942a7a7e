#include "support/MessageBoxAnswers.h"

#include "framework/MessageBox.h"

MessageBoxAnswers::MessageBoxAnswers(int answer, std::function<void(const std::string&)> onAsked)
    : m_answer(answer), m_onAsked(std::move(onAsked))
{
    InitializeCriticalSection(&m_lock);
    SetMessageBoxAnswerer([this](const std::string& text, UINT) {
        EnterCriticalSection(&m_lock);
        m_texts.push_back(text);
        LeaveCriticalSection(&m_lock);
        if (m_onAsked)
            m_onAsked(text);
        return m_answer;
    });
}

MessageBoxAnswers::~MessageBoxAnswers()
{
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

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return true;
}
