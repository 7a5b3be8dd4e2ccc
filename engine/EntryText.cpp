// CResultList::ComposeEntryText: the explanation text of an entry, from its text line and label set.
#include "engine/EntryText.h"

#include "engine/DbTable.h"
#include "engine/ResultList.h"

#include <cstring>

namespace
{
// Appends to the output and silently drops what does not fit, so that the text is
// cut at nSize - 1 characters and always has its NUL.
class CTextWriter
{
public:
    CTextWriter(char* pszOut, std::size_t nSize) : m_pszOut(pszOut), m_nSize(nSize), m_nLength(0) {}
    void Put(const char* pText, std::size_t nLength)
    {
        const std::size_t nRoom = m_nLength + 1 < m_nSize ? m_nSize - 1 - m_nLength : 0;
        const std::size_t nCopy = nLength < nRoom ? nLength : nRoom;
        std::memcpy(m_pszOut + m_nLength, pText, nCopy);
        m_nLength += nCopy;
    }
    void Put(const char* pszText) { Put(pszText, std::strlen(pszText)); }
    void Finish()
    {
        if (m_nSize > 0)
            m_pszOut[m_nLength] = '\0';
    }

private:
    char* m_pszOut;
    std::size_t m_nSize;
    std::size_t m_nLength;
};

bool IsSeparator(char ch)
{
    return static_cast<unsigned char>(ch) == kFieldSeparator;
}

const char* LabelAt(const LabelSet& labels, int k)
{
    return k < kLabelCount ? labels[k] : "";
}
}  // namespace

void ComposeLineText(const char* pszLine, const LabelSet& labels, char* pszText, std::size_t nSize)
{
    CTextWriter writer(pszText, nSize);
    // Every turn moves p on by at least one byte, so the loop ends at the NUL.
    std::size_t p = 0;
    int k = 0;
    while (pszLine[p] != '\0')
    {
        const char* pszLabel = LabelAt(labels, k);
        const char* pszNextLabel = LabelAt(labels, k + 1);
        ++k;
        if (pszLabel[0] == '\0' || (pszLabel[0] == ',' && pszLine[p] == ' '))
        {
            // Pass over the field and its separator; a line feed behind it starts the next turn.
            while (pszLine[p] != '\0' && !IsSeparator(pszLine[p]))
                ++p;
            if (pszLine[p] != '\0')
                ++p;
            continue;
        }
        writer.Put(pszLabel);
        writer.Put(pszLabel[0] == ',' ? " " : "\r\n");
        const std::size_t nField = p;
        while (pszLine[p] != '\0' && !IsSeparator(pszLine[p]))
            ++p;
        writer.Put(pszLine + nField, p - nField);
        if (pszLine[p] != '\0')
            ++p;
        if (pszLine[p] == static_cast<char>(kLineEnd))
            ++p;
        if (pszLine[p] != '\0' && pszNextLabel[0] != ',')
            writer.Put("\r\n\r\n");
    }
    writer.Finish();
}

const char* CResultList::ComposeEntryText(int i)
{
    if (i < 0 || i >= m_nLoadedCount || m_pTable == nullptr)
    {
        m_szComposedText[0] = '\0';
        return m_szComposedText;
    }
    char szLine[kLineBufferSize];
    m_pTable->ReadLine(m_aEntries[i].m_nTextOffset, szLine, sizeof(szLine));
    ComposeLineText(szLine, GetLabelSet(m_pTable->GetTableNumber()), m_szComposedText,
                    sizeof(m_szComposedText));
    return m_szComposedText;
}
