// CDbChecker: the walk over index, records and lines behind CheckDatabase.
#include "tools/ngdb/inspect/DbChecker.h"

#include "base/ByteOrder.h"
#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "engine/RecordCursor.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFields.h"
#include "engine/TextFormat.h"
#include "engine/TreeIndex.h"
#include "tools/ngdb/builder/SourceReader.h"
#include "tools/ngdb/builder/ViewerLimits.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
std::string FileName(const char* pszExtension)
{
    return std::string(GetTableBaseName(kNamesTable)) + pszExtension;
}

std::string Number(int64_t n)
{
    return std::to_string(n);
}

// Checks the three images of one table without changing them and gathers the problems as lines of
// text, going on after a fault where the rest can still be read. CheckRecords settles the record
// geometry and notes which text lines are used; the walk in CheckIndex tests the keys against it
// and adds ranges, variants and further line uses; CheckVariants, CheckReach and CheckLines then
// judge what was gathered. An object serves one Run, since the gathered lists are not cleared.
// Keys are kept as pointers into the index image, so the images must outlive it.
class CDbChecker
{
public:
    CDbChecker(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems,
               DatabaseStats* pStats)
        : m_tre(tre), m_cor(cor), m_ext(ext), m_vecProblems(vecProblems), m_pStats(pStats), m_nProblems(0),
          m_nRecordCount(-1), m_strTre(FileName(kIndexFileExtension)),
          m_strCor(FileName(kRecordFileExtension)), m_strExt(FileName(kTextFileExtension))
    {
    }

    // The steps feed one another: CheckIndex fills m_vecVariants, m_vecRanges and part of
    // m_vecLineUses, so the three checks after it would find nothing or too little if moved up;
    // FinishStats needs the answer lengths that CheckLines works out.
    std::size_t Run()
    {
        CheckRecords();  // first: the ranges of the index are checked against the record count
        CheckIndex();
        CheckVariants();
        CheckReach();
        CheckLines();
        if (m_pStats != nullptr)
            FinishStats();
        return m_nProblems;
    }

private:
    // A node still to be visited, with the open interval its keys must lie in. The bounds are the
    // nearest keys on either side in the nodes above it.
    struct PendingNode
    {
        int32_t m_nOffset;
        const char* m_pszLow;   // keys of this subtree must be greater; nullptr: no bound
        const char* m_pszHigh;  // ... and less; nullptr: no bound
        int m_nDepth;           // 1 for the root
    };

    // One answer that can be painted from a text line: a record's own, or that of a variant.
    // Several uses may share an offset, and CheckLines then judges the line once.
    struct LineUse
    {
        int32_t m_nOffset;
        int32_t m_nRecord;
        // Length of the name painted in front of the text: the record's name, or the variant
        // without its trailing spaces.
        std::size_t m_nNameLength;
        bool m_bVariant;  // the answer to a variant, not the record's own
    };

    struct NotedVariant
    {
        int32_t m_nNodeOffset;
        const char* m_pszKey;  // in the index image
        IndexEntry m_name;     // the name's key and the variant's range
    };

    // The count is kept apart from the vector's size, because the caller's vector is appended to
    // and may already hold other problems.
    void Report(const std::string& strFile, const std::string& strWhat)
    {
        ++m_nProblems;
        m_vecProblems.push_back(strFile + ": " + strWhat);
    }

    // The record file's trailer through the record cursor, whose geometry every
    // reader of the table shares; then each record's bytes as the record layout
    // decodes them, so that a record with two faults shows both.
    void CheckRecords()
    {
        CImageSource source;
        source.Open(m_cor.m_pData, m_cor.m_nSize);
        CRecordCursor cursor;
        // A failed Open leaves m_nRecordCount at -1, which switches off the range test in
        // CheckNode, the noting of variants and CheckReach; the form of the index itself is still
        // checked.
        if (!cursor.Open(source))
        {
            if (cursor.Fault() == RecordFileFault::BadTextSize)
                Report(m_strCor, "record size " + Number(cursor.TextSize()) + " at its end is not " +
                                     Number(kMinRecordTextSize) + " to " + Number(kMaxRecordTextSize));
            else
                Report(m_strCor, Number(static_cast<int64_t>(m_cor.m_nSize)) +
                                     " bytes, too short for the record size at its end");
            return;
        }
        const int32_t nTextSize = cursor.TextSize();
        m_nTextSize = nTextSize;
        const int64_t nStride = RecordStride(nTextSize);
        const int64_t nRecordBytes = cursor.FileLength() - static_cast<int64_t>(kRecordTrailerSize);
        m_nRecordCount = cursor.Count();
        if (nRecordBytes % nStride != 0)
            Report(m_strCor, Number(nRecordBytes) + " bytes of records are not a whole number of " +
                                 Number(nStride) + "-byte records (record size " + Number(nTextSize) + ")");

        // -1 stays in place for a record whose offset or line proves unsound, so that FinishStats
        // can leave it out.
        if (m_pStats != nullptr)
            m_vecAnswerLengths.assign(static_cast<std::size_t>(m_nRecordCount), -1);
        for (int64_t r = 0; r < m_nRecordCount; ++r)
        {
            const unsigned char* p = RecordAt(r);
            const std::string strRecord = "record " + Number(r);
            // A missing NUL does not end the check of this record: its text offset is still tested
            // and its line noted, with a name length of 0.
            const int32_t nTextLength = RecordTextLength(p, nTextSize);
            if (nTextLength < 0)
                Report(m_strCor, strRecord + ": its text has no NUL within its first " +
                                     Number(static_cast<int64_t>(RecordTextSearchSize(nTextSize))) +
                                     " bytes");
            const int32_t nOffset = DecodeRecordTextOffset(p);
            if (nOffset < 0 || static_cast<std::size_t>(nOffset) >= m_ext.m_nSize)
            {
                Report(m_strCor, strRecord + ": text offset " + Number(nOffset) + " lies outside " +
                                     m_strExt + " (" + Number(static_cast<int64_t>(m_ext.m_nSize)) +
                                     " bytes)");
                // Leaving such a record out keeps m_vecLineUses to offsets inside the text file,
                // which CheckLine relies on when it forms its pointer.
                continue;
            }
            const std::size_t nNameLength = nTextLength < 0 ? 0 : static_cast<std::size_t>(nTextLength);
            m_vecLineUses.push_back(LineUse{nOffset, static_cast<int32_t>(r), nNameLength, false});
        }
    }

    // Walks the tree from the root with its own stack instead of recursion, so a damaged file with
    // a very deep chain of links cannot exhaust the call stack. A node is checked at most once,
    // which also ends a cycle.
    void CheckIndex()
    {
        const std::size_t nSize = m_tre.m_nSize;
        // The empty test must come before the last byte is read, and the size test further down
        // before the header is decoded.
        if (nSize == 0)
        {
            Report(m_strTre, "the file is empty (the viewer stops with \"wrong file format!\")");
            return;
        }
        if (m_tre.m_pData[nSize - 1] != kIndexFormatMark)
        {
            Report(m_strTre, "the last byte is " + Number(m_tre.m_pData[nSize - 1]) + ", not the mark " +
                                 Number(kIndexFormatMark) +
                                 " (the viewer stops with \"wrong file format!\")");
            return;
        }
        if (nSize < kIndexHeaderSize + kIndexMarkSize)
        {
            Report(m_strTre,
                   Number(static_cast<int64_t>(nSize)) + " bytes, too short for the header and the mark");
            return;
        }
        const IndexHeader header = DecodeIndexHeader(m_tre.m_pData);
        // Set before the root is looked at, so that an index without keys, or with a bad root
        // offset, still goes to CheckReach, which reports that it reaches none of the records.
        m_bIndexRead = true;
        if (header.m_nRootOffset == kNoOffset)
            return;  // an index without keys
        const int64_t nFileLength = static_cast<int64_t>(nSize);
        if (!IsValidNodeOffset(header.m_nRootOffset, nFileLength))
        {
            Report(m_strTre,
                   "header: root offset " + Number(header.m_nRootOffset) + " is not a node of the file");
            return;
        }

        // Nodes may lie at any offset behind the header, so a node is known by its
        // offset: one bit per byte of the file marks the offsets already reached.
        std::vector<bool> vecSeen(nSize, false);
        std::vector<int32_t> vecReached;
        std::vector<PendingNode> vecPending;
        vecPending.push_back(PendingNode{header.m_nRootOffset, nullptr, nullptr, 1});
        while (!vecPending.empty())
        {
            const PendingNode pending = vecPending.back();
            vecPending.pop_back();
            const std::size_t nAt = static_cast<std::size_t>(pending.m_nOffset);
            if (vecSeen[nAt])
            {
                Report(m_strTre, "node at offset " + Number(pending.m_nOffset) +
                                     ": reached more than once (links form a cycle or share a node)");
                continue;
            }
            vecSeen[nAt] = true;
            vecReached.push_back(pending.m_nOffset);
            CheckNode(pending, nFileLength, vecPending);
        }
        // Two reachable nodes that share bytes cannot both be sound.
        std::sort(vecReached.begin(), vecReached.end());
        for (std::size_t i = 1; i < vecReached.size(); ++i)
        {
            // In sorted order a node need only be compared with the one before it: two starts
            // closer than kIndexNodeSize share bytes. The difference is taken in 64 bits.
            if (static_cast<int64_t>(vecReached[i]) - vecReached[i - 1] <
                static_cast<int64_t>(kIndexNodeSize))
                Report(m_strTre, "node at offset " + Number(vecReached[i]) +
                                     ": overlaps the node at offset " + Number(vecReached[i - 1]));
        }
    }

    // Checks one node and pushes its children onto vecPending. A bad key count or a key without
    // NUL ends the work at once, so the subtree below such a node is not visited through it, and
    // its records may show up as unreached in CheckReach.
    void CheckNode(const PendingNode& pending, int64_t nFileLength, std::vector<PendingNode>& vecPending)
    {
        const unsigned char* p = m_tre.m_pData + pending.m_nOffset;
        const std::string strNode = "node at offset " + Number(pending.m_nOffset);
        const IndexNodeFault fault = FindIndexNodeFault(p);
        const int32_t nKeyCount = fault.m_nKeyCount;
        if (fault.m_kind == IndexNodeFaultKind::KeyCount)
        {
            Report(m_strTre,
                   strNode + ": key count " + Number(nKeyCount) + " is not 1 to " + Number(kMaxNodeKeys));
            return;
        }
        if (m_pStats != nullptr)
        {
            ++m_pStats->m_nNodes;
            m_pStats->m_nHeight = std::max(m_pStats->m_nHeight, pending.m_nDepth);
        }
        if (fault.m_kind == IndexNodeFaultKind::KeyWithoutNul)
        {
            Report(m_strTre, strNode + ": key " + Number(fault.m_nKey) + " has no NUL within its " +
                                 Number(kIndexKeySize) + " bytes");
            return;  // the node cannot be searched at all
        }
        const char* apszKeys[kMaxNodeKeys] = {};
        for (int i = 0; i < nKeyCount; ++i)
            apszKeys[i] = IndexNodeKeyAt(p, i);
        for (int i = 0; i < nKeyCount; ++i)
        {
            const char* pszKey = apszKeys[i];
            const std::string strKey = "key " + QuoteText(pszKey, std::strlen(pszKey));
            // Normalised in a copy, because NormalizeKey works in place and the image must stay as
            // it is. The key fits, since its NUL was found within kIndexKeySize bytes.
            char szNormal[kIndexKeySize + 1] = {};
            std::memcpy(szNormal, pszKey, std::strlen(pszKey));
            NormalizeKey(szNormal);
            if (std::strcmp(szNormal, pszKey) != 0)
                Report(m_strTre,
                       strNode + ": " + strKey + " is not in normalised form (no lookup can find it)");
            if (i > 0 && CompareKeys(apszKeys[i - 1], pszKey) >= 0)
                Report(m_strTre, strNode + ": keys out of order (" + strKey + " does not follow " +
                                     QuoteText(apszKeys[i - 1], std::strlen(apszKeys[i - 1])) + ")");
            // Catches a key that is in order within its node but hangs under the wrong link.
            // Between parent keys 'd' and 'm' a child may hold 'k'; 'd' itself compares as 0 with
            // the low bound and is reported.
            if ((pending.m_pszLow != nullptr && CompareKeys(pszKey, pending.m_pszLow) <= 0) ||
                (pending.m_pszHigh != nullptr && CompareKeys(pszKey, pending.m_pszHigh) >= 0))
                Report(m_strTre,
                       strNode + ": " + strKey + " is out of order with the keys of the nodes above it");

            const unsigned char* pEntry = p + kNodeEntriesAt + static_cast<std::size_t>(i) * kIndexEntrySize;
            // Both numbers are widened to 64 bits, so that nFirst + nCount cannot overflow even
            // for the largest stored values. First record 5 and count 3 cover records 5, 6 and 7
            // and are kept as the range [5, 8).
            const int64_t nFirst = ReadInt32Le(pEntry + kEntryFirstRecordAt);
            const int64_t nCount = ReadInt32Le(pEntry + kEntryRecordCountAt);
            const bool bVariant = NoteIfVariant(pending.m_nOffset, pszKey, nFirst, nCount);
            if (m_pStats != nullptr)
                NoteKey(pszKey, nFirst, nCount, bVariant);
            if (nFirst < 0 || nCount < 1)
                Report(m_strTre, strNode + ": " + strKey + ": empty range (first record " + Number(nFirst) +
                                     ", record count " + Number(nCount) + ")");
            else if (m_nRecordCount >= 0 && nFirst + nCount > m_nRecordCount)
                Report(m_strTre, strNode + ": " + strKey + ": records " + Number(nFirst) + " to " +
                                     Number(nFirst + nCount - 1) + " lie beyond " + m_strCor + " (" +
                                     Number(m_nRecordCount) + " records)");
            else
                m_vecRanges.emplace_back(nFirst, nFirst + nCount);
        }
        // Children last to first, so that the walk reports in key order.
        for (int i = nKeyCount; i >= 0; --i)
        {
            // A node with n keys has n + 1 child links. With the keys a and b, child 0 gets the
            // bounds (m_pszLow, a), child 1 (a, b) and child 2 (b, m_pszHigh).
            const int32_t nChild = ReadInt32Le(p + kNodeChildrenAt + static_cast<std::size_t>(i) * 4);
            if (nChild == kNoOffset)
                continue;
            if (!IsValidNodeOffset(nChild, nFileLength))
            {
                Report(m_strTre, strNode + ": child link " + Number(i) + " (" + Number(nChild) +
                                     ") is not a node of the file");
                continue;
            }
            vecPending.push_back(PendingNode{nChild, i > 0 ? apszKeys[i - 1] : pending.m_pszLow,
                                             i < nKeyCount ? apszKeys[i] : pending.m_pszHigh,
                                             pending.m_nDepth + 1});
        }
    }

    // Records that no key's range reaches can never be shown: an index that reaches
    // none or only part of the records (an empty index left beside a full record
    // file) is not sound, however well formed each of its nodes is.
    void CheckReach()
    {
        // Without a readable index or a known record count there is nothing to compare, and an
        // earlier step has reported why; a file of no records has nothing to reach.
        if (!m_bIndexRead || m_nRecordCount <= 0)
            return;
        // Sorting by first record lets one pass merge ranges that overlap, as those of a name and
        // its variants do. With 8 records and the ranges [0, 2), [1, 3) and [5, 6), nReached grows
        // to 2, 3 and 4, nCoveredTo to 2, 3 and 6, and nFirstGap becomes 3: 4 of 8 are reached,
        // and record 3 is the first missing.
        std::sort(m_vecRanges.begin(), m_vecRanges.end());
        int64_t nReached = 0;
        int64_t nCoveredTo = 0;  // records below this are reached
        int64_t nFirstGap = -1;
        for (const std::pair<int64_t, int64_t>& range : m_vecRanges)
        {
            if (range.first > nCoveredTo && nFirstGap < 0)
                nFirstGap = nCoveredTo;
            if (range.second > nCoveredTo)
            {
                nReached += range.second - std::max(range.first, nCoveredTo);
                nCoveredTo = range.second;
            }
        }
        if (nCoveredTo < m_nRecordCount && nFirstGap < 0)
            nFirstGap = nCoveredTo;
        if (nReached == 0)
            Report(m_strTre, "reaches none of the " + Number(m_nRecordCount) + " records of " + m_strCor +
                                 " (every lookup misses)");
        else if (nReached < m_nRecordCount)
            Report(m_strTre, "reaches " + Number(nReached) + " of the " + Number(m_nRecordCount) +
                                 " records of " + m_strCor + " (record " + Number(nFirstGap) +
                                 " is the first that no name reaches)");
    }

    void CheckLines()
    {
        // Sorting brings the uses of one line together, so that CheckLine reads it once and
        // reports a fault once, naming the lowest record that uses it.
        std::sort(m_vecLineUses.begin(), m_vecLineUses.end(),
                  [](const LineUse& left, const LineUse& right)
                  {
                      return left.m_nOffset != right.m_nOffset ? left.m_nOffset < right.m_nOffset
                                                               : left.m_nRecord < right.m_nRecord;
                  });
        // These two outlive a single turn of the loop: uses with the same offset take over the
        // verdict and length found for the first of them.
        std::size_t nComposedLength = 0;
        bool bLineSound = false;
        for (std::size_t i = 0; i < m_vecLineUses.size(); ++i)
        {
            const LineUse& use = m_vecLineUses[i];
            if (i == 0 || use.m_nOffset != m_vecLineUses[i - 1].m_nOffset)
                bLineSound = CheckLine(use, nComposedLength);
            // The name is part of the answer, so of two records sharing a line one may fit while
            // the other, with a longer name, is over kMaxAnswerLength. After an unsound line
            // nComposedLength is not that line's length, hence the bLineSound tests below.
            const std::size_t nAnswer = std::strlen(kAnswerLead) + use.m_nNameLength + nComposedLength;
            // A variant is left out, as its answer is measured with the variant's name and would
            // overwrite the length of the record's own.
            if (m_pStats != nullptr && bLineSound && !use.m_bVariant)
                m_vecAnswerLengths[static_cast<std::size_t>(use.m_nRecord)] = static_cast<int64_t>(nAnswer);
            if (bLineSound && nAnswer > kMaxAnswerLength)
                Report(m_strExt, "line at offset " + Number(use.m_nOffset) + " (record " +
                                     Number(use.m_nRecord) + "): the answer would be " +
                                     Number(static_cast<int64_t>(nAnswer)) +
                                     " characters; the viewer holds at most " + Number(kMaxAnswerLength));
        }
    }

    // Checks the line at use.m_nOffset (inside the file); sets the length of its
    // composed text. False when the line itself is unsound.
    bool CheckLine(const LineUse& use, std::size_t& nComposedLength)
    {
        const std::string strLine =
            "line at offset " + Number(use.m_nOffset) + " (record " + Number(use.m_nRecord) + ")";
        const unsigned char* p = m_ext.m_pData + use.m_nOffset;
        const std::size_t nLeft = m_ext.m_nSize - static_cast<std::size_t>(use.m_nOffset);
        const std::size_t nLimit = kLineBufferSize - 1;  // the line and its LF, as the viewer reads them
        const void* pEnd = std::memchr(p, kLineEnd, std::min(nLeft, nLimit));
        if (pEnd == nullptr)
        {
            // The second search, over all that is left of the file, tells a missing line feed from
            // a line that is merely too long.
            if (std::memchr(p, kLineEnd, nLeft) == nullptr)
                Report(m_strExt, strLine + ": no line feed before the end of the file");
            else
                Report(m_strExt, strLine + ": longer than the " + Number(static_cast<int64_t>(nLimit)) +
                                     " bytes the viewer reads");
            return false;
        }
        const std::size_t nLength = static_cast<std::size_t>(static_cast<const unsigned char*>(pEnd) - p);
        if (std::memchr(p, 0, nLength) != nullptr)
        {
            Report(m_strExt, strLine + ": holds a NUL byte");
            return false;
        }
        if (nLength == 0)
        {
            Report(m_strExt, strLine + ": has no fields");
            return false;
        }
        if (p[nLength - 1] != kFieldSeparator)
        {
            Report(m_strExt, strLine + ": its last field is not ended by the separator 0xFF");
            return false;
        }
        // No NUL and a separator last: the splitter's fields are those the viewer composes.
        std::size_t nFields = 0;
        std::size_t nFirstField = 0;
        CFieldSplitter splitter(reinterpret_cast<const char*>(p), nLength);
        const char* pField = nullptr;
        std::size_t nField = 0;
        while (splitter.Next(pField, nField))
        {
            // Only the first field's length and the number of fields enter ComposedTextLength, so
            // the other fields need only be counted.
            if (nFields++ == 0)
                nFirstField = nField;
        }
        nComposedLength = ComposedTextLength(nFirstField, nFields);
        return true;
    }

    // Record r of the record file (0 to m_nRecordCount - 1).
    const unsigned char* RecordAt(int64_t r) const
    {
        // Usable only after CheckRecords has set m_nTextSize; the caller must keep r in range, as
        // nothing is tested here.
        return m_cor.m_pData + static_cast<std::size_t>(r * RecordStride(m_nTextSize));
    }

    void NoteKey(const char* pszKey, int64_t nFirst, int64_t nCount, bool bVariant)
    {
        // Trailing spaces do not count: a key of 'ab' and three spaces has length 2. Of equally
        // long keys the first one met is kept.
        std::size_t nLength = std::strlen(pszKey);
        while (nLength > 0 && pszKey[nLength - 1] == ' ')
            --nLength;
        if (nLength > m_pStats->m_strLongestKey.size())
            m_pStats->m_strLongestKey.assign(pszKey, nLength);
        if (bVariant)
        {
            ++m_pStats->m_nVariants;
            return;
        }
        ++m_pStats->m_nNames;
        if (nCount > 1)
            ++m_pStats->m_nNamesWithSeveralRecords;
        // The upper end is not tested here; FinishStats passes over a first record that lies
        // beyond the record file.
        if (nFirst >= 0 && nCount >= 1)
            m_vecFirstRecords.push_back(nFirst);
    }

    // A key whose (sound) range begins with a record of another name's key is a
    // variant of that name: noted for CheckVariants, and its answer, painted with the
    // variant as the name, is measured with the others.
    bool NoteIfVariant(int32_t nNodeOffset, const char* pszKey, int64_t nFirst, int64_t nCount)
    {
        // CheckNode calls this before it judges the range itself, so unsound ranges must be
        // refused here: RecordAt would otherwise point outside the record file, or have no
        // geometry to work with.
        if (nFirst < 0 || nCount < 1 || m_nRecordCount < 0 || nFirst + nCount > m_nRecordCount)
            return false;
        const unsigned char* p = RecordAt(nFirst);
        const int32_t nTextLength = RecordTextLength(p, m_nTextSize);
        if (nTextLength < 0 || static_cast<std::size_t>(nTextLength) > kMaxKeyLength)
            return false;  // no name a key can hold: the record's own problem
        IndexEntry name;
        std::memset(&name, 0, sizeof(name));
        MakeNameKey(RecordTextField(p), static_cast<std::size_t>(nTextLength), name.m_szKey);
        // A variant is recognised only by this comparison with the key made from the name in its
        // first record. A key 'colour' whose first record is named 'color' is noted; the key
        // 'color' itself is an ordinary name and returns false.
        if (std::strcmp(name.m_szKey, pszKey) == 0)
            return false;
        name.m_nFirstRecord = static_cast<int32_t>(nFirst);
        name.m_nRecordCount = static_cast<int32_t>(nCount);
        m_vecVariants.push_back(NotedVariant{nNodeOffset, pszKey, name});
        std::size_t nLength = std::strlen(pszKey);
        while (nLength > 0 && pszKey[nLength - 1] == ' ')
            --nLength;
        const int32_t nOffset = DecodeRecordTextOffset(p);
        // A bad offset is passed over without a report, since CheckRecords has already given one
        // for the record itself.
        if (nOffset >= 0 && static_cast<std::size_t>(nOffset) < m_ext.m_nSize)
            m_vecLineUses.push_back(LineUse{nOffset, static_cast<int32_t>(nFirst), nLength, true});
        return true;
    }

    // Each variant's name must be a key of the index with the same records: a
    // variant whose name the index lacks, or that reaches other records than its
    // name, answers for a name that a lookup of the name does not find or answers
    // otherwise. (Two keys the same are keys out of order, reported by the walk.)
    void CheckVariants()
    {
        if (m_vecVariants.empty())
            return;
        TableImages images{m_ext, m_cor, m_tre};
        // The names are looked up with the engine's own tree search over the same three images, so
        // the result is what a real lookup would give.
        CTreeIndex index(m_tre, CEngineContext::ForImages(&images));
        for (const NotedVariant& variant : m_vecVariants)
        {
            int32_t nFirst = -1;
            int32_t nCount = 0;
            index.Search(variant.m_name, nFirst, nCount);
            const std::string strWhat =
                "node at offset " + Number(variant.m_nNodeOffset) + ": key " +
                QuoteText(variant.m_pszKey, std::strlen(variant.m_pszKey)) + ", a variant of " +
                QuoteText(variant.m_name.m_szKey, std::strlen(variant.m_name.m_szKey)) + " (its record " +
                Number(variant.m_name.m_nFirstRecord) + ")";
            // A count of 0 is taken as a miss. Otherwise both ends must agree: a variant with
            // first record 4 and count 1, whose name has first record 4 and count 2, is reported
            // as reaching 4 to 4, its name 4 to 5.
            if (nCount == 0)
                Report(m_strTre, strWhat + ": the index has no such name (a variant must name an entry)");
            else if (nFirst != variant.m_name.m_nFirstRecord || nCount != variant.m_name.m_nRecordCount)
                Report(m_strTre,
                       strWhat + ": reaches records " + Number(variant.m_name.m_nFirstRecord) + " to " +
                           Number(variant.m_name.m_nFirstRecord + variant.m_name.m_nRecordCount - 1) +
                           ", its name records " + Number(nFirst) + " to " + Number(nFirst + nCount - 1));
        }
    }

    // Answer lengths of each name's first record, once the lines are known.
    void FinishStats()
    {
        m_pStats->m_nRecords = std::max<int64_t>(m_nRecordCount, 0);
        for (const int64_t nFirst : m_vecFirstRecords)
        {
            // Leaves out first records beyond the file and those whose line was unsound; the
            // bounds test must come before the element is read.
            if (nFirst >= static_cast<int64_t>(m_vecAnswerLengths.size()) ||
                m_vecAnswerLengths[static_cast<std::size_t>(nFirst)] < 0)
                continue;
            const int64_t nAnswer = m_vecAnswerLengths[static_cast<std::size_t>(nFirst)];
            std::size_t nClass = 0;
            // Finds the first class whose bound is not exceeded: a length equal to a bound belongs
            // to that class, and the last class takes whatever is longer.
            while (nClass + 1 < kAnswerLengthClassCount &&
                   nAnswer > static_cast<int64_t>(kAnswerLengthClasses[nClass]))
                ++nClass;
            ++m_pStats->m_anAnswerLengths[nClass];
            if (nAnswer > static_cast<int64_t>(kMaxAnswerLength))
                ++m_pStats->m_nAnswersOverLimit;
            if (nAnswer > m_pStats->m_nLongestAnswer)
            {
                m_pStats->m_nLongestAnswer = nAnswer;
                const unsigned char* p = RecordAt(nFirst);
                const int32_t nTextLength = RecordTextLength(p, m_nTextSize);
                m_pStats->m_strLongestAnswerName.assign(
                    reinterpret_cast<const char*>(RecordTextField(p)),
                    nTextLength < 0 ? 0 : static_cast<std::size_t>(nTextLength));
            }
        }
    }

    ByteSpan m_tre;
    ByteSpan m_cor;
    ByteSpan m_ext;
    std::vector<std::string>& m_vecProblems;
    DatabaseStats* m_pStats;
    std::vector<int64_t> m_vecFirstRecords;   // with stats: each name's first record
    std::vector<int64_t> m_vecAnswerLengths;  // with stats: per record, -1 when unknown
    std::size_t m_nProblems;
    int64_t m_nRecordCount;   // -1 while the record geometry is unknown
    int32_t m_nTextSize = 0;  // the records' text size S, once known
    std::vector<LineUse> m_vecLineUses;
    std::vector<NotedVariant> m_vecVariants;
    std::vector<std::pair<int64_t, int64_t>> m_vecRanges;  // sound ranges of the index: [first, end)
    bool m_bIndexRead = false;                             // the index's header could be read
    std::string m_strTre;
    std::string m_strCor;
    std::string m_strExt;
};
}  // namespace

// Turns code page 1252 bytes into UTF-8 between single quotes, with control bytes escaped so that
// they cannot break up a message line. Byte 0x09 comes out as the four characters \x09, and 0xE9
// as the two UTF-8 bytes of e with an acute accent.
std::string QuoteText(const char* pText, std::size_t nLength)
{
    std::string strOut = "'";
    for (std::size_t i = 0; i < nLength; ++i)
    {
        const unsigned char nByte = static_cast<unsigned char>(pText[i]);
        if (nByte < 0x20 || nByte == 0x7F)
        {
            char szEscape[8];
            std::snprintf(szEscape, sizeof(szEscape), "\\x%02X", static_cast<unsigned>(nByte));
            strOut += szEscape;
        }
        else
            AppendUtf8(strOut, Cp1252ToUnicode(nByte));
    }
    strOut += "'";
    return strOut;
}

// A null pStats switches off the counting and the answer lengths kept for it; the problems
// reported are the same.
std::size_t CheckDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems)
{
    return CheckDatabase(tre, cor, ext, vecProblems, nullptr);
}

// Returns how many problems this call added to vecProblems, 0 when it found none. Most counters in
// pStats are raised from the values they hold, so the caller should pass a structure that starts
// from zero.
std::size_t CheckDatabase(ByteSpan tre, ByteSpan cor, ByteSpan ext, std::vector<std::string>& vecProblems,
                          DatabaseStats* pStats)
{
    CDbChecker checker(tre, cor, ext, vecProblems, pStats);
    return checker.Run();
}
