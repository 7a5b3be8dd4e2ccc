// ng_viewer_text: scripts/run's reader of the viewer's screen, a small Windows
// console program run under Wine beside the viewer:
//
//   ViewerText.exe answer    the answer that the viewer shows: the window text of
//                            its answer area (screen/AnswerArea.h), which holds the
//                            answer as the viewer composed and painted it
//   ViewerText.exe message   the text of the viewer's open message box
//
// It prints the text in UTF-8 on standard output and exits 0; it exits 1 when
// there is no such window (yet) or its text is empty, 2 on a bad argument.
#include <windows.h>

#include <string>

namespace
{
const int kAnswerAreaId = 109;      // the answer rectangle's window (screen/SearchView)
const int kMessageTextId = 0xFFFF;  // the static text of a message box

struct SChildSearch
{
    int m_nId;
    HWND m_hFound;
};

BOOL CALLBACK FindChild(HWND hWnd, LPARAM lParam)
{
    SChildSearch* pSearch = reinterpret_cast<SChildSearch*>(lParam);
    if (GetDlgCtrlID(hWnd) == pSearch->m_nId)
    {
        pSearch->m_hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

// The text of the first descendant of hTop with the control id nId.
std::wstring ChildText(HWND hTop, int nId)
{
    SChildSearch search = {nId, nullptr};
    EnumChildWindows(hTop, FindChild, reinterpret_cast<LPARAM>(&search));
    if (search.m_hFound == nullptr)
        return std::wstring();
    // WM_GETTEXT between processes: the system copies the text across.
    const int nLength = GetWindowTextLengthW(search.m_hFound);
    if (nLength <= 0)
        return std::wstring();
    std::wstring strText(static_cast<size_t>(nLength) + 1, L'\0');
    const int nCopied = GetWindowTextW(search.m_hFound, &strText[0], nLength + 1);
    strText.resize(nCopied > 0 ? static_cast<size_t>(nCopied) : 0);
    return strText;
}

bool WriteUtf8(const std::wstring& strText)
{
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()),
                                           nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return false;
    std::string strUtf8(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, strText.c_str(), static_cast<int>(strText.size()), &strUtf8[0], nBytes,
                        nullptr, nullptr);
    strUtf8 += '\n';
    DWORD nWritten = 0;
    return WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), strUtf8.data(), static_cast<DWORD>(strUtf8.size()),
                     &nWritten, nullptr) != FALSE;
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const std::wstring strWhat = argv[1];
    std::wstring strText;
    if (strWhat == L"answer")
    {
        const HWND hViewer = FindWindowW(nullptr, L"Names Glossary");
        if (hViewer != nullptr)
            strText = ChildText(hViewer, kAnswerAreaId);
    }
    else if (strWhat == L"message")
    {
        const HWND hBox = FindWindowW(L"#32770", L"Name Glossary");
        if (hBox != nullptr)
            strText = ChildText(hBox, kMessageTextId);
    }
    else
    {
        return 2;
    }
    if (strText.empty())
        return 1;
    return WriteUtf8(strText) ? 0 : 1;
}
