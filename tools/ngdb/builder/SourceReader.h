// The build's source text: checked line by line and converted in place to code page 1252.
#pragma once

#include "base/LargeBuffer.h"
#include "engine/IndexFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One entry of the source, 20 bytes so that a million of them sort in little memory.
// The first 16 bytes of the entry's key, packed big-endian, order nearly all entries
// without touching the text (8 bytes left many names with a common beginning, "VAN
// GRAN...", to be compared through their lines, scattered over the source: a cache
// miss each); m_nLineAt finds the converted line (see CSourceReader).
struct SourceEntry
{
    uint32_t m_anKey[4];  // key bytes 0 to 3, 4 to 7, 8 to 11, 12 to 15
    uint32_t m_nLineAt;   // offset of the converted line in the reader's buffer
};

// A bad line: its 1-based number and what is wrong with it.
struct SourceProblem
{
    std::size_t m_nLine;
    std::string m_strReason;
};

// One variant of a variant line, "VARIANT[, VARIANT...]: see NAME": a spelling that
// is to find NAME's records under a key of its own. Only the keys are kept: a
// variant has no records, and the index stores it in key form.
struct SourceVariant
{
    char m_szKey[kIndexKeySize];      // the variant's key, NUL-filled
    char m_szNameKey[kIndexKeySize];  // the key of the name it belongs to, NUL-filled
    std::size_t m_nLine;              // the variant line's 1-based number
    std::size_t m_nLength;            // the variant's length in characters
    std::string m_strName;            // the name as the line writes it (code page 1252)
    int32_t m_nFirstRecord;           // the name's records (ResolveVariants): the first ...
    int32_t m_nRecordCount;           // ... and how many
};

// A converted line split into its name and its fields (fields joined by TAB).
struct SourceLine
{
    const unsigned char* m_pName;
    std::size_t m_nNameLength;
    const unsigned char* m_pFields;  // first field; fields are separated by TAB
    std::size_t m_nFieldsLength;     // up to, without, the line's LF
};

// Splits a converted line NAME TAB FIELDS LF that begins at p, with n bytes at
// hand; false when it has no TAB or no LF behind the TAB within them.
bool ParseConvertedLine(const unsigned char* p, std::size_t n, SourceLine& line);

// The fields of a converted line one after the other. They are separated by TAB:
// "a<TAB>b" holds "a" and "b", "a<TAB>" holds "a" and "", and "" one empty field
// (a source line always has its first field, the explanation).
class CSourceFields
{
public:
    explicit CSourceFields(const SourceLine& line)
        : m_p(line.m_pFields), m_pEnd(line.m_pFields + line.m_nFieldsLength), m_bEnded(false)
    {
    }

    // The next field, without its TAB. False after the last one.
    bool Next(const unsigned char*& pField, std::size_t& nLength)
    {
        if (m_bEnded)
            return false;
        const void* pTab = std::memchr(m_p, '\t', static_cast<std::size_t>(m_pEnd - m_p));
        pField = m_p;
        if (pTab == nullptr)
        {
            nLength = static_cast<std::size_t>(m_pEnd - m_p);
            m_bEnded = true;
            return true;
        }
        nLength = static_cast<std::size_t>(static_cast<const unsigned char*>(pTab) - m_p);
        m_p = static_cast<const unsigned char*>(pTab) + 1;
        return true;
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_pEnd;
    bool m_bEnded;
};

// How many fields a converted line holds, and the length of its first (the
// explanation), as the length of the answer the viewer composes needs them.
inline void MeasureFields(const SourceLine& line, std::size_t& nFirstField, std::size_t& nFieldCount)
{
    CSourceFields fields(line);
    const unsigned char* pField = nullptr;
    std::size_t nField = 0;
    nFirstField = 0;
    nFieldCount = 0;
    while (fields.Next(pField, nField))
    {
        if (nFieldCount++ == 0)
            nFirstField = nField;
    }
}

// Reads a source: UTF-8 text, one entry per line, NAME<TAB>FIELD1[<TAB>FIELD2...],
// or a variant line "VARIANT[, VARIANT...]: see NAME" (no TAB: no entry line is
// one without it; a variant holds no comma and no colon, NAME may); blank lines (nothing or only blanks) and lines beginning with '#' are skipped; a
// UTF-8 byte order mark before the first line and a CR before a line's LF are
// dropped. Every entry line is checked against what the database and the viewer can
// hold, and the accepted lines are converted to code page 1252 in the reader's own
// buffer, one after the other, each as NAME TAB FIELD1 [TAB FIELD2 ...] LF.
class CSourceReader
{
public:
    static constexpr std::size_t kMaxProblemsKept = 100;

    // A source of at least this many bytes is read in two parts at once, and its
    // entries sorted in two halves at once (on two processor cores, where there are).
    static constexpr std::size_t kMinBytesForTwoParts = std::size_t{4} << 20;
    static constexpr std::size_t kMinEntriesForTwoSorts = std::size_t{1} << 16;

    // nRecordSize: the record text size S the build will use (a name needs its
    // length + 1 bytes). The two thresholds: the defaults above; tests lower them.
    explicit CSourceReader(int32_t nRecordSize, std::size_t nMinBytesForTwoParts = kMinBytesForTwoParts,
                           std::size_t nMinEntriesForTwoSorts = kMinEntriesForTwoSorts);

    // The reader's own buffer, with room for a source of nSize bytes (and one more),
    // for the caller to fill before ReadPrepared; the source is converted in place
    // there, so it needs no second copy. nullptr when there is no memory for it.
    unsigned char* PrepareBuffer(std::size_t nSize);

    // Reads the nSize source bytes that the caller put into the prepared buffer.
    // Returns true when every line is sound; otherwise false, and Problems() lists
    // the first kMaxProblemsKept bad lines.
    bool ReadPrepared(std::size_t nSize);

    // The same for a byte span (copied first): for tests and the fuzzer.
    bool ReadBytes(const unsigned char* pData, std::size_t nSize);

    const CLargeArray<SourceEntry>& Entries() const { return m_aEntries; }
    // The variants of the variant lines: in source order after a read, in key order
    // with their names' records after ResolveVariants.
    const std::vector<SourceVariant>& Variants() const { return m_vecVariants; }

    // After SortEntries: finds each variant's name among the entries and fills in
    // its records, then sorts the variants by key. Returns true when every variant
    // names an entry and has a key of its own; otherwise false, and Problems() lists
    // the variant lines at fault (a variant that names no entry or names a variant, a
    // variant that is a name of its own or given twice, an answer the viewer cannot
    // hold). Each list of problems is in line order.
    bool ResolveVariants();
    // True when there are no variants, or ResolveVariants has given them their records.
    bool VariantsResolved() const { return m_vecVariants.empty() || m_bVariantsResolved; }
    const std::vector<SourceProblem>& Problems() const { return m_problems.m_vecKept; }
    std::size_t ProblemCount() const { return m_problems.m_nCount; }

    // The converted line of an entry read by this reader.
    SourceLine LineOf(const SourceEntry& entry) const;

    // Asks the processor to fetch the start of the entry's line into its cache: in key
    // order the lines lie scattered over the source, and fetching a few ahead hides
    // the wait for each.
    void PrefetchLine(const SourceEntry& entry) const
    {
#if defined(__GNUC__)
        __builtin_prefetch(m_buffer.Data() + entry.m_nLineAt);
#else
        (void)entry;
#endif
    }

    // Writes the entry's key (the engine's normalised form of its name) into
    // szKey, NUL-terminated and NUL-filled to the end of the 24-byte field.
    void KeyOf(const SourceEntry& entry, char* szKey) const;

    // Orders entries by key (unsigned bytes, as the index orders them), then by
    // their place in the source: the order in which records are written.
    bool EntryLess(const SourceEntry& left, const SourceEntry& right) const;

    // True when both entries have the same key.
    bool SameKey(const SourceEntry& left, const SourceEntry& right) const;

    // Sorts the entries into record order. The order is total, so sorting two halves
    // and merging them gives the same order as one sort.
    void SortEntries();

    // Gives back the source, its lines and the entries once they have been written:
    // the reader then holds nothing.
    void Release();

private:
    // Bad lines in line order: the first kMaxProblemsKept of them, and how many.
    struct ProblemList
    {
        std::vector<SourceProblem> m_vecKept;
        std::size_t m_nCount = 0;

        void Add(std::size_t nLine, const std::string& strReason)
        {
            ++m_nCount;
            if (m_vecKept.size() < kMaxProblemsKept)
                m_vecKept.push_back(SourceProblem{nLine, strReason});
        }
        // Those of the lines that follow, after these.
        void Append(const ProblemList& later)
        {
            for (const SourceProblem& problem : later.m_vecKept)
            {
                if (m_vecKept.size() < kMaxProblemsKept)
                    m_vecKept.push_back(problem);
            }
            m_nCount += later.m_nCount;
        }
    };

    // What one part of the source gave: its entries, written from a place of the
    // entry array that has room for one per line of the part, and its problems.
    struct PartResult
    {
        SourceEntry* m_pEntries;
        std::size_t m_nEntries;
        ProblemList m_problems;
        std::size_t m_nWrite;  // where the part's converted lines end
        std::vector<SourceVariant> m_vecVariants;
    };

    // Reads the lines of [nBegin, nEnd) (each ends in its LF), the first of them line
    // number nFirstLine, converting them in place from part.m_nWrite on.
    void ReadLines(std::size_t nFirstLine, std::size_t nBegin, std::size_t nEnd, PartResult& part);
    void ReadLine(std::size_t nLine, std::size_t nBegin, std::size_t nEnd, PartResult& part);
    // A line without a TAB, converted to the nLength bytes at p: a variant line or a fault.
    void ReadVariantLine(std::size_t nLine, const unsigned char* p, std::size_t nLength, PartResult& part);
    // The range of entries (sorted) whose key is szKey; false when there are none.
    bool FindKeyRange(const char* szKey, std::size_t& nFirst, std::size_t& nCount) const;

    int32_t m_nRecordSize;
    std::size_t m_nMinBytesForTwoParts;
    std::size_t m_nMinEntriesForTwoSorts;
    CLargeBuffer m_buffer;      // the source, then its converted lines
    std::size_t m_nBufferSize;  // bytes in use
    CLargeArray<SourceEntry> m_aEntries;
    std::vector<SourceVariant> m_vecVariants;
    bool m_bVariantsResolved = false;
    ProblemList m_problems;
};

// Length of the ".ext" line (fields, separators and LF) for a converted entry line.
std::size_t TextLineLength(const SourceLine& line);

// Writes the normalised key of a code page 1252 name (at most 23 bytes) into szKey,
// a 24-byte field: NUL-terminated and NUL-filled behind the key.
void MakeNameKey(const unsigned char* pName, std::size_t nLength, char* szKey);
