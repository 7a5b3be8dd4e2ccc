// CResultList::ComposeEntryText: the explanation text of an entry, from its text line and label set.
#include "ResultList.h"

#include "DbTable.h"
#include "EntryLabels.h"

namespace
{
// Appends to the composed text and silently drops what does not fit, so that the
// text is cut at kComposedTextSize - 1 characters and always has its NUL.
class CTextWriter
{
public:
    explicit CTextWriter(char* pszOut) : m_pszOut(pszOut), m_nLength(0) {}
    void Put(char ch)
    {
        if (m_nLength + 1 < kComposedTextSize)
            m_pszOut[m_nLength++] = ch;
    }
    void Put(const char* pszText)
    {
        for (; *pszText != '\0'; ++pszText)
            Put(*pszText);
    }
    void Finish() { m_pszOut[m_nLength] = '\0'; }

private:
    char* m_pszOut;
    std::size_t m_nLength;
};

bool IsSeparator(char ch)
{
    return static_cast<unsigned char>(ch) == kFieldSeparator;
}
}  // namespace

const char* CResultList::ComposeEntryText(int i)
{
    CTextWriter writer(m_szComposedText);
    if (i < 0 || i >= m_nLoadedCount || m_pTable == nullptr)
    {
        writer.Finish();
        return m_szComposedText;
    }
    char szLine[kLineBufferSize];
    m_pTable->ReadLine(m_aEntries[i].m_nTextOffset, szLine, sizeof(szLine));
    const int nTable = m_pTable->GetTableNumber();

    // Every turn moves p on by at least one byte, so the loop ends at the NUL.
    std::size_t p = 0;
    int k = 0;
    while (szLine[p] != '\0')
    {
        const char* pszLabel = GetEntryLabel(nTable, k);
        const char* pszNextLabel = GetEntryLabel(nTable, k + 1);
        ++k;
        if (pszLabel[0] == '\0' || (pszLabel[0] == ',' && szLine[p] == ' '))
        {
            // Pass over the field and its separator.
            while (szLine[p] != '\0' && !IsSeparator(szLine[p]))
                ++p;
            if (szLine[p] != '\0')
                ++p;
            continue;
        }
        writer.Put(pszLabel);
        writer.Put(pszLabel[0] == ',' ? " " : "\r\n");
        while (szLine[p] != '\0' && !IsSeparator(szLine[p]))
            writer.Put(szLine[p++]);
        if (szLine[p] != '\0')
            ++p;
        if (szLine[p] == static_cast<char>(kLineEnd))
            ++p;
        if (szLine[p] != '\0' && pszNextLabel[0] != ',')
            writer.Put("\r\n\r\n");
    }
    writer.Finish();
    return m_szComposedText;
}
