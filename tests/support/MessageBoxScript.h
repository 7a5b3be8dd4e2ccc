// Tests' message boxes: one script that answers and records every box the code under test asks for.
#pragma once

#include "settings/DataDisc.h"
#include "settings/Platform.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
// Answers message boxes for a test and records each one. The code under test asks
// for a box through a seam of its own: a data-disc prompt passed in (AsDiscPrompt),
// or the application's message box (CAfxMessageBoxScript, tests/support/AfxMessageBoxScript.h).
// Queued answers are used first, then the fixed answer when one was given, else the
// usual one: OK, Cancel to OK/Cancel and No to Yes/No, so that no prompt loop in the
// code under test can spin for ever.
class CMessageBoxScript
{
public:
    struct Shown
    {
        std::string m_strText;
        unsigned m_nStyle;
        std::string m_strCaption;  // "" when the seam gives none
        const void* m_pOwner;      // the owner window, nullptr when none or not given
    };

    CMessageBoxScript() : m_bFixed(false), m_nFixedAnswer(0) {}
    explicit CMessageBoxScript(int nAnswer) : m_bFixed(true), m_nFixedAnswer(nAnswer) {}
    CMessageBoxScript(const CMessageBoxScript&) = delete;
    CMessageBoxScript& operator=(const CMessageBoxScript&) = delete;

    void QueueAnswer(int nAnswer) { m_queAnswers.push_back(nAnswer); }
    // Runs before each answer, with the number of boxes shown so far (1 for the first).
    void SetOnShow(std::function<void(std::size_t)> fnOnShow) { m_fnOnShow = std::move(fnOnShow); }

    // Records one box and answers it.
    int Show(const char* pszText, unsigned nStyle, const char* pszCaption = nullptr,
             const void* pOwner = nullptr)
    {
        m_vecShown.push_back(Shown{pszText != nullptr ? pszText : "", nStyle,
                                   pszCaption != nullptr ? pszCaption : "", pOwner});
        if (m_fnOnShow)
            m_fnOnShow(m_vecShown.size());
        if (!m_queAnswers.empty())
        {
            const int nAnswer = m_queAnswers.front();
            m_queAnswers.pop_front();
            return nAnswer;
        }
        if (m_bFixed)
            return m_nFixedAnswer;
        switch (nStyle & kMbTypeMask)
        {
            case kMbOkCancel:
            case kMbYesNoCancel:
                return kIdCancel;
            case kMbYesNo:
                return kIdNo;
            default:
                return kIdOk;
        }
    }

    // A data-disc prompt answered by this script, each question recorded as the
    // viewer's prompt shows it (kInsertDiscPrompt, OK/Cancel, exclamation icon).
    DiscPrompt AsDiscPrompt() { return DiscPrompt{&CMessageBoxScript::AskForDisc, this}; }

    const std::vector<Shown>& All() const { return m_vecShown; }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> vecTexts;
        for (const Shown& shown : m_vecShown)
            vecTexts.push_back(shown.m_strText);
        return vecTexts;
    }
    // Forgets the boxes shown (not the queued answers).
    void Clear() { m_vecShown.clear(); }

private:
    static int AskForDisc(void* pUser)
    {
        return static_cast<CMessageBoxScript*>(pUser)->Show(kInsertDiscPrompt,
                                                            kMbOkCancel | kMbIconExclamation);
    }

    bool m_bFixed;
    int m_nFixedAnswer;
    std::deque<int> m_queAnswers;
    std::vector<Shown> m_vecShown;
    std::function<void(std::size_t)> m_fnOnShow;
};
}  // namespace testsupport
