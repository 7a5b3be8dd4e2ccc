// CDumpReader and DumpDatabase: records and their text lines back to source entries and UTF-8 source lines.
#include "tools/ngdb/inspect/DbDumper.h"

#include "base/Cp1252.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/SourceEntry.h"

#include <algorithm>
#include <climits>
#include <cstring>

// Turns a record file and its text file back into source lines, and leaves out and reports what no
// source line can express. The DumpDatabase overloads lead to the last one, which opens a
// CDumpReader, takes records from it one by one and after each asks CDumpVariants for the variant
// lines that have come due. The reader reuses one cursor and one line buffer, so a DumpRecord must
// be used up before the next read. Reader and variants report into the same problem list, whose
// growth is the returned count. Open must succeed before Next is called.
CDumpReader::CDumpReader(CByteSource& cor, CByteSource& ext, std::vector<std::string>& vecProblems)
    : m_cor(cor), m_ext(ext), m_vecProblems(vecProblems), m_nProblems(0), m_nNext(0),
      m_strCor(std::string(GetTableBaseName(kNamesTable)) + kRecordFileExtension),
      m_strExt(std::string(GetTableBaseName(kNamesTable)) + kTextFileExtension), m_szLine{}
{
}

// Keeps a count of its own because the list belongs to the caller: it may hold earlier problems
// and also receives those of the variants.
void CDumpReader::Report(const std::string& strWhat)
{
    ++m_nProblems;
    m_vecProblems.push_back(strWhat);
}

bool CDumpReader::Open()
{
    m_nNext = 0;
    if (m_cursor.Open(m_cor))
        return true;
    switch (m_cursor.Fault())
    {
        case RecordFileFault::Unreadable:
            Report(m_strCor + ": cannot be read");
            break;
        case RecordFileFault::TooShort:
            Report(m_strCor + ": too short for the record size at its end");
            break;
        default:
            Report(m_strCor + ": record size " + std::to_string(m_cursor.TextSize()) + " is not 1 to 256");
            break;
    }
    return false;
}

// Runs the cursor's current text through the builder's name check, so it has a meaning only after
// a successful m_cursor.Read. The reasons are literals, which the caller need not copy or free.
const char* CDumpReader::NameFault() const
{
    const unsigned char* pName = reinterpret_cast<const unsigned char*>(m_cursor.Text());
    switch (CheckEntryName(pName, m_cursor.TextLength(), m_cursor.TextSize()))
    {
        case EntryFault::None:
            break;
        case EntryFault::EmptyName:
            return "its text is empty";
        case EntryFault::NameTooLong:
            return "its text is longer than a key";
        case EntryFault::NameEdgeSpace:
            return "its text begins or ends with a space";
        case EntryFault::NameCommentMark:
            return "its text begins with '#', which marks a comment line";
        default:  // a byte no source carries (a text read from its record always fits its record)
            return "its text holds a control or undefined byte";
    }
    return nullptr;
}

// Splits the line and checks it field by field, counting the bytes that the fields account for.
// For "ab", 0xFF, "c", 0xFF the length is 5 and the fields cover (2 + 1) + (1 + 1) = 5, so the
// line is whole.
std::string CDumpReader::LineFault(std::size_t nLineLength) const
{
    // The zero test must come first: with a length of 0 the index nLineLength - 1 would wrap
    // around and read outside the buffer.
    if (nLineLength == 0 || static_cast<unsigned char>(m_szLine[nLineLength - 1]) != kFieldSeparator)
        return "its line is not fields ended by 0xFF and a line feed within " +
               std::to_string(kMaxTextLineLength) + " bytes";
    // Every byte of every field one a source can carry; the fields end at the line's end.
    std::size_t nFields = 0;
    std::size_t nFirstField = 0;
    std::size_t nCovered = 0;
    CFieldSplitter splitter(m_szLine, nLineLength);
    const char* pField = nullptr;
    std::size_t nField = 0;
    while (splitter.Next(pField, nField))
    {
        for (std::size_t i = 0; i < nField; ++i)
        {
            if (!IsSourceByte(static_cast<unsigned char>(pField[i])))
                return "its line holds a byte that a source line cannot carry (TAB, CR, other controls, "
                       "undefined)";
        }
        // The first field's length is kept apart because the answer length below is worked out
        // from it, the name's length and the number of fields.
        if (nFields++ == 0)
            nFirstField = nField;
        nCovered += nField + 1;
    }
    if (nCovered != nLineLength)  // the splitter stopped at a NUL
        return "its line holds a byte that a source line cannot carry (TAB, CR, other controls, undefined)";
    // The + 1 counts the line feed, which nLineLength leaves out.
    if (CheckEntryText(nLineLength + 1, EntryAnswerLength(m_cursor.TextLength(), nFirstField, nFields)) !=
        EntryFault::None)
        return "its answer is longer than the viewer holds";
    return std::string();
}

// Tries records from m_nNext on until one passes the name and line checks. A damaged record costs
// only itself, but a read error ends the reading. Both the end and a read error give false, so
// only the reported problems tell them apart.
bool CDumpReader::Next(DumpRecord& record)
{
    // Stops after record INT32_MAX, the highest first record that a DbVariant can name.
    for (; m_nNext < m_cursor.Count() && m_nNext <= INT32_MAX; ++m_nNext)
    {
        const int64_t r = m_nNext;
        auto LeftOut = [&](const std::string& strWhy)
        { Report(m_strCor + ": record " + std::to_string(r) + " left out: " + strWhy); };
        if (!m_cursor.Read(r))
        {
            // A failed Read has two causes: the file could not be read, which stops the dump, or
            // this one text lacks its NUL, which skips just this record.
            if (m_cor.HadReadError())
            {
                Report(m_strCor + ": record " + std::to_string(r) + ": cannot be read");
                return false;
            }
            LeftOut("its text has no NUL");
            continue;
        }
        if (const char* pszFault = NameFault())
        {
            LeftOut(pszFault);
            continue;
        }
        std::size_t nRead = 0;
        const TextLineRead result =
            ReadTextLine(m_ext, m_cursor.TextOffset(), m_szLine, sizeof(m_szLine), nRead);
        if (result == TextLineRead::Unreadable)
        {
            if (m_ext.HadReadError())
            {
                Report(m_strExt + ": the line of record " + std::to_string(r) + ": cannot be read");
                return false;
            }
            LeftOut("its text offset lies outside " + m_strExt);
            continue;
        }
        // A whole line loses its line feed here. Any other result becomes length 0, which
        // LineFault rejects with its first test, so a partly filled buffer is never split.
        const std::size_t nLineLength = result == TextLineRead::Whole ? nRead - 1 : 0;
        const std::string strFault = LineFault(nLineLength);
        if (!strFault.empty())
        {
            LeftOut(strFault);
            continue;
        }
        record.m_nRecord = r;
        record.m_pName = m_cursor.Text();
        record.m_nNameLength = m_cursor.TextLength();
        record.m_pLine = m_szLine;
        record.m_nLineLength = nLineLength;
        // The return skips the loop's own increment, so without this step the next call would give
        // the same record again.
        ++m_nNext;
        return true;
    }
    return false;
}

std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, CByteWriter& out, std::vector<std::string>& vecProblems)
{
    return DumpDatabase(cor, ext, std::vector<DbVariant>(), out, vecProblems);
}

std::size_t DumpDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, CByteWriter& out,
                         std::vector<std::string>& vecProblems)
{
    std::vector<DbVariant> vecVariants;
    std::string strDamage;
    ReadVariants(tre, cor, vecVariants, strDamage);
    // The nested call counts only what is added to the list after it starts, so the damage
    // reported here has to be added to its result.
    std::size_t nProblems = 0;
    if (!strDamage.empty())
    {
        vecProblems.push_back(std::string(GetTableBaseName(kNamesTable)) + kIndexFileExtension +
                              ": the walk for variants ended early (" + strDamage +
                              "): variants behind that place are left out");
        ++nProblems;
    }
    return nProblems + DumpDatabase(cor, ext, vecVariants, out, vecProblems);
}

std::size_t DumpDatabase(ByteSpan cor, ByteSpan ext, const std::vector<DbVariant>& vecVariants,
                         CByteWriter& out, std::vector<std::string>& vecProblems)
{
    CImageSource corSource;
    CImageSource extSource;
    corSource.Open(cor.m_pData, cor.m_nSize);
    extSource.Open(ext.m_pData, ext.m_nSize);
    // The lambda captures nothing, as it must to convert to a plain function pointer; the writer
    // reaches it through pUser.
    return DumpDatabase(
        corSource, extSource, vecVariants,
        [](void* pUser, const char* pText, std::size_t nSize)
        { static_cast<CByteWriter*>(pUser)->Write(pText, nSize); },
        &out, vecProblems);
}

CDumpVariants::CDumpVariants(const std::vector<DbVariant>& vecVariants)
    : m_vecVariants(vecVariants), m_nNext(0)
{
    // A name's variant line follows its last record: in the order of the names' last
    // records, the variants of one name together, in key order.
    std::sort(m_vecVariants.begin(), m_vecVariants.end(),
              [](const DbVariant& left, const DbVariant& right)
              {
                  // Widened to 64 bits because a first record near INT32_MAX plus its count would
                  // overflow int32_t. The sum is one past the last record: first 4, count 2 gives
                  // 6.
                  const int64_t nLeftEnd = int64_t{left.m_nFirstRecord} + left.m_nRecordCount;
                  const int64_t nRightEnd = int64_t{right.m_nFirstRecord} + right.m_nRecordCount;
                  if (nLeftEnd != nRightEnd)
                      return nLeftEnd < nRightEnd;
                  if (left.m_nFirstRecord != right.m_nFirstRecord)
                      return left.m_nFirstRecord < right.m_nFirstRecord;
                  return left.m_strKey < right.m_strKey;
              });
    // Makes an empty slot for each first record. Variants of the same name share one, since
    // emplace leaves an existing key alone.
    for (const DbVariant& variant : m_vecVariants)
        m_mapNames.emplace(variant.m_nFirstRecord, std::string());
}

// Keeps the text only of records that some variant starts at, so memory grows with the variants
// and not with the whole table.
void CDumpVariants::NoteRecord(int64_t nRecord, const char* pName, std::size_t nNameLength)
{
    const auto it = m_mapNames.find(nRecord);
    if (it != m_mapNames.end())
        it->second.assign(pName, nNameLength);
}

// Moves m_nNext forward through the sorted variants, so each is handled once and calls must come
// with rising record numbers. A name with first record 4 and count 2 is due from record 4 + 2 - 1
// = 5 on; if record 5 was left out, its line comes with the next record written or at the final
// call.
std::string CDumpVariants::LinesThrough(int64_t nRecord, std::vector<std::string>& vecProblems)
{
    std::string strLines;
    while (m_nNext < m_vecVariants.size() &&
           int64_t{m_vecVariants[m_nNext].m_nFirstRecord} + m_vecVariants[m_nNext].m_nRecordCount - 1 <=
               nRecord)
    {
        const DbVariant& first = m_vecVariants[m_nNext];
        std::vector<std::string> vecKeys;
        // Gathers all keys of one name for a single line. The first pass compares an entry with
        // itself, so m_nNext moves by at least one and the outer loop ends.
        for (; m_nNext < m_vecVariants.size() &&
               m_vecVariants[m_nNext].m_nFirstRecord == first.m_nFirstRecord &&
               m_vecVariants[m_nNext].m_nRecordCount == first.m_nRecordCount;
             ++m_nNext)
            vecKeys.push_back(m_vecVariants[m_nNext].m_strKey);
        const std::string& strName = m_mapNames[first.m_nFirstRecord];
        const std::string strTre = std::string(GetTableBaseName(kNamesTable)) + kIndexFileExtension;
        // Still empty means that NoteRecord was not called for the first record, as the reader
        // passes no empty name. The variants then have no name to point to.
        if (strName.empty())
        {
            for (const std::string& strKey : vecKeys)
                vecProblems.push_back(strTre + ": variant " + QuoteText(strKey.data(), strKey.size()) +
                                      " left out: its name's record " + std::to_string(first.m_nFirstRecord) +
                                      " is left out");
            continue;
        }
        std::vector<std::string> vecLeftOut;
        strLines += VariantLine(vecKeys, strName, vecLeftOut);
        for (const std::string& strKey : vecLeftOut)
            vecProblems.push_back(
                strTre + ": variant " + QuoteText(strKey.data(), strKey.size()) +
                " left out: a variant line cannot hold it (a comma, a colon, or a name's fault)");
    }
    return strLines;
}

// Hands on each piece as soon as it is ready, so only one record's text is held at a time. When
// Open fails, fnText is not called at all.
std::size_t DumpDatabase(CByteSource& cor, CByteSource& ext, const std::vector<DbVariant>& vecVariants,
                         void (*fnText)(void* pSink, const char* pText, std::size_t nSize), void* pSink,
                         std::vector<std::string>& vecProblems)
{
    CDumpReader reader(cor, ext, vecProblems);
    CDumpVariants variants(vecVariants);
    const std::size_t nProblemsBefore = vecProblems.size();
    if (!reader.Open())
        return reader.ProblemCount();
    if (reader.TextSize() != kDefaultRecordSize)
    {
        const std::string strHeader = "# record size " + std::to_string(reader.TextSize()) +
                                      ": build with --record-size " + std::to_string(reader.TextSize()) +
                                      "\n";
        fnText(pSink, strHeader.data(), strHeader.size());
    }
    std::string strLine;
    DumpRecord record;
    while (reader.Next(record))
    {
        strLine.clear();
        AppendCp1252AsUtf8(strLine, record.m_pName, record.m_nNameLength);
        // Each field is converted by itself so that the 0xFF separators are not turned into text.
        // Name SMITH with fields "ab" and "c" becomes SMITH, TAB, ab, TAB, c.
        CFieldSplitter splitter(record.m_pLine, record.m_nLineLength);
        const char* pField = nullptr;
        std::size_t nField = 0;
        while (splitter.Next(pField, nField))
        {
            strLine += '\t';
            AppendCp1252AsUtf8(strLine, pField, nField);
        }
        strLine += '\n';
        // Must come before LinesThrough: for a name with a single record, the first record is also
        // the last, and its variant line is due at once.
        variants.NoteRecord(record.m_nRecord, record.m_pName, record.m_nNameLength);
        strLine += variants.LinesThrough(record.m_nRecord, vecProblems);
        fnText(pSink, strLine.data(), strLine.size());
    }
    // Gives the variants still waiting because their name's last record was left out or not
    // reached. The text may be empty, so fnText has to accept a size of 0.
    const std::string strRest = variants.LinesThrough(INT64_MAX, vecProblems);
    fnText(pSink, strRest.data(), strRest.size());
    return vecProblems.size() - nProblemsBefore;
}
