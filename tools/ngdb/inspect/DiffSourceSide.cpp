// The source side of a diff: a source read in chunks, each checked, converted and sorted by the build's source reader; a larger one in sorted runs merged as they are read back.
#include "tools/ngdb/inspect/DiffSourceSide.h"

#include "base/Cp1252.h"
#include "base/Files.h"
#include "engine/IndexFormat.h"
#include "engine/TextFields.h"
#include "tools/ngdb/builder/DbBuilder.h"
#include "tools/ngdb/builder/SourceEntry.h"
#include "tools/ngdb/builder/SourceReader.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace
{
// A converted line in a run file: the name, a TAB, the fields, a LF and the NUL of fgets.
constexpr std::size_t kRunLineSize = kIndexKeySize + kLineBufferSize + 2;

// A source: read in chunks of whole lines, each checked and converted by the build's
// source reader and sorted; a source that fits one chunk stays in memory, a larger
// one goes to sorted runs in a temporary folder (consecutive chunks in key order
// share one run), merged as they are read back.
class CSourceSide final : public CDiffSide
{
public:
    CSourceSide(const std::string& strName, const DiffOptions& options)
        : m_strName(strName), m_options(options), m_bInMemory(false), m_nEntry(0), m_szLine{}
    {
        if (m_options.m_nRunBytes < kMaxSourceLineBytes)
            m_options.m_nRunBytes = kMaxSourceLineBytes;
    }

    ~CSourceSide() override
    {
        for (Run& run : m_vecRuns)
        {
            if (run.m_pFile != nullptr)
                std::fclose(run.m_pFile);
        }
        if (!m_tempFolder.empty())
        {
            std::error_code error;
            std::filesystem::remove_all(m_tempFolder, error);
        }
    }

    bool Read(std::FILE* pSource)
    {
        m_pReader.reset(new CSourceReader(kDefaultRecordSize));
        const std::size_t nCapacity = m_options.m_nRunBytes + kMaxSourceLineBytes;
        unsigned char* pBuffer = m_pReader->PrepareBuffer(nCapacity);
        if (pBuffer == nullptr)
            return Fail(0, "not enough memory to read the source");
        std::size_t nHave = 0;
        std::size_t nLinesBefore = 0;
        bool bEnd = false;
        for (int nChunk = 0;; ++nChunk)
        {
            while (nHave < nCapacity && !bEnd)
            {
                const std::size_t nGot = std::fread(pBuffer + nHave, 1, nCapacity - nHave, pSource);
                if (nGot == 0)
                {
                    bEnd = true;
                    if (std::ferror(pSource))
                        return Fail(0, std::string("cannot read: ") + std::strerror(errno));
                }
                nHave += nGot;
            }
            if (nHave == 0)
                break;
            // The chunk: whole lines; at the end, the rest.
            std::size_t nChunkSize = nHave;
            if (!bEnd)
            {
                const unsigned char* pLastLf = nullptr;
                for (std::size_t n = nHave; n > 0 && pLastLf == nullptr; --n)
                    pLastLf = pBuffer[n - 1] == '\n' ? pBuffer + n - 1 : nullptr;
                nChunkSize = pLastLf != nullptr ? static_cast<std::size_t>(pLastLf - pBuffer) + 1 : 0;
                if (nHave - nChunkSize >= kMaxSourceLineBytes)
                    return Fail(nLinesBefore + CountLines(pBuffer, nChunkSize) + 1,
                                "the line is longer than " + std::to_string(kMaxSourceLineBytes) +
                                    " bytes, more than any entry can hold");
            }
            const std::size_t nLines = CountLines(pBuffer, nChunkSize);
            if (nChunk > 0 && nChunkSize >= 3 && std::memcmp(pBuffer, kUtf8ByteOrderMark, 3) == 0)
                return Fail(nLinesBefore + 1, "character " + DescribeCodePoint(0xFEFF) +
                                                  " at column 1 cannot be written in code page 1252");
            m_vecTail.assign(pBuffer + nChunkSize, pBuffer + nHave);
            if (!m_pReader->ReadPrepared(nChunkSize))
            {
                const SourceProblem& problem = m_pReader->Problems().front();
                return Fail(problem.m_nLine == 0 ? 0 : nLinesBefore + problem.m_nLine, problem.m_strReason);
            }
            m_pReader->SortEntries();
            // Variant lines are checked for their form here; whether they name
            // entries is the build's check, across the whole source.
            for (const SourceVariant& variant : m_pReader->Variants())
            {
                std::string strVariant = variant.m_szKey;
                m_vecVariants.push_back(DiffVariantOf(strVariant, variant.m_strName));
            }
            if (nChunk == 0 && bEnd && m_vecTail.empty())
            {
                m_bInMemory = true;  // the whole source in one chunk
                SetVariants(std::move(m_vecVariants));
                return true;
            }
            if (!WriteRun())
                return false;
            std::copy(m_vecTail.begin(), m_vecTail.end(), pBuffer);
            nHave = m_vecTail.size();
            nLinesBefore += nLines;
        }
        m_pReader.reset();
        SetVariants(std::move(m_vecVariants));
        return StartMerge();
    }

private:
    bool NextRecord(DiffRecord& record) override
    {
        if (!m_strProblem.empty())
            return false;
        if (m_bInMemory)
        {
            const CLargeArray<SourceEntry>& aEntries = m_pReader->Entries();
            if (m_nEntry >= aEntries.size())
                return false;
            SetRecord(m_pReader->LineOf(aEntries[m_nEntry++]), record);
            return true;
        }
        if (m_vecHeap.empty())
            return false;
        std::pop_heap(m_vecHeap.begin(), m_vecHeap.end(), HeapOrder{this});
        const std::size_t nRun = m_vecHeap.back();
        m_vecHeap.pop_back();
        std::swap(record, m_vecRuns[nRun].m_head);
        if (ReadRunLine(nRun))
        {
            m_vecHeap.push_back(nRun);
            std::push_heap(m_vecHeap.begin(), m_vecHeap.end(), HeapOrder{this});
        }
        return m_strProblem.empty();
    }

    struct Run
    {
        std::FILE* m_pFile;
        DiffRecord m_head;  // the run's next record
    };
    // The heap's order: the greatest first for std::*_heap, so the comparison is
    // reversed; the same key comes from the earlier run (the earlier lines) first.
    struct HeapOrder
    {
        const CSourceSide* m_pSide;
        bool operator()(std::size_t nLeft, std::size_t nRight) const
        {
            const std::string& strLeft = m_pSide->m_vecRuns[nLeft].m_head.m_strKey;
            const std::string& strRight = m_pSide->m_vecRuns[nRight].m_head.m_strKey;
            if (strLeft != strRight)
                return strRight < strLeft;
            return nRight < nLeft;
        }
    };

    // A record from a converted line: its name, its fields joined by TAB as they stand, its key.
    static void SetRecord(const SourceLine& line, DiffRecord& record)
    {
        record.m_strName.assign(reinterpret_cast<const char*>(line.m_pName), line.m_nNameLength);
        record.m_strFields.assign(reinterpret_cast<const char*>(line.m_pFields), line.m_nFieldsLength);
        record.m_strKey = DiffKeyOf(record.m_strName.data(), record.m_strName.size());
        record.m_bVariant = false;  // the record may have held a variant before
        record.m_strSee.clear();
    }

    static std::size_t CountLines(const unsigned char* p, std::size_t nSize)
    {
        std::size_t nLines = 0;
        for (const unsigned char* pEnd = p + nSize;
             (p = static_cast<const unsigned char*>(
                  std::memchr(p, '\n', static_cast<std::size_t>(pEnd - p)))) != nullptr;
             ++p)
            ++nLines;
        return nLines;
    }

    bool Fail(std::size_t nLine, const std::string& strWhat)
    {
        m_strProblem = m_strName + (nLine > 0 ? ":" + std::to_string(nLine) : std::string()) + ": " + strWhat;
        return false;
    }

    bool WriteRun()
    {
        const CLargeArray<SourceEntry>& aEntries = m_pReader->Entries();
        if (aEntries.size() == 0)
            return true;
        char szFirst[kIndexKeySize];
        m_pReader->KeyOf(aEntries[0], szFirst);
        // A chunk that goes on in key order from the last one joins its run.
        if (m_vecRuns.empty() || std::string(szFirst) < m_strRunLastKey)
        {
            if (m_tempFolder.empty() && !MakeTempFolder())
                return false;
            const std::filesystem::path path = m_tempFolder / ("run-" + std::to_string(m_vecRuns.size()));
            std::FILE* pFile = OpenFile(path, "w+b");
            if (pFile == nullptr)
                return Fail(0, "cannot create " + PathToUtf8(path) + ": " + std::strerror(errno));
            m_vecRuns.push_back(Run{pFile, DiffRecord()});
        }
        std::FILE* pRun = m_vecRuns.back().m_pFile;
        for (std::size_t i = 0; i < aEntries.size(); ++i)
        {
            const SourceLine line = m_pReader->LineOf(aEntries[i]);
            // The converted line as it stands: NAME TAB FIELDS LF.
            std::fwrite(line.m_pName, 1, line.m_nNameLength + 1 + line.m_nFieldsLength + 1, pRun);
        }
        char szLast[kIndexKeySize];
        m_pReader->KeyOf(aEntries[aEntries.size() - 1], szLast);
        m_strRunLastKey = szLast;
        if (std::ferror(pRun))
            return Fail(0, "cannot write a sorted run into " + PathToUtf8(m_tempFolder) + ": " +
                               std::strerror(errno));
        return true;
    }

    bool MakeTempFolder()
    {
        std::error_code error;
        std::filesystem::path parent = m_options.m_tempParent;
        if (parent.empty())
            parent = std::filesystem::temp_directory_path(error);
        if (error)
            return Fail(0, "no temporary folder for the sorted runs: " + error.message());
        static std::atomic<unsigned> s_nCounter{0};
        for (int nTry = 0; nTry < 100; ++nTry)
        {
            const auto nTicks = std::chrono::steady_clock::now().time_since_epoch().count();
            const std::filesystem::path folder =
                parent / ("ngdb-diff-" + std::to_string(nTicks) + "-" + std::to_string(s_nCounter++));
            if (std::filesystem::create_directory(folder, error))
            {
                m_tempFolder = folder;
                return true;
            }
        }
        return Fail(0, "cannot create a temporary folder for the sorted runs in " + PathToUtf8(parent) +
                           ": " + error.message());
    }

    bool StartMerge()
    {
        for (std::size_t nRun = 0; nRun < m_vecRuns.size(); ++nRun)
        {
            std::FILE* pFile = m_vecRuns[nRun].m_pFile;
            if (std::fflush(pFile) != 0 || std::fseek(pFile, 0, SEEK_SET) != 0)
                return Fail(0, "cannot read a sorted run back from " + PathToUtf8(m_tempFolder));
            if (ReadRunLine(nRun))
                m_vecHeap.push_back(nRun);
            if (!m_strProblem.empty())
                return false;
        }
        std::make_heap(m_vecHeap.begin(), m_vecHeap.end(), HeapOrder{this});
        return true;
    }

    // The run's next line into its head; false at its end or at a problem.
    bool ReadRunLine(std::size_t nRun)
    {
        Run& run = m_vecRuns[nRun];
        if (std::fgets(m_szLine, sizeof(m_szLine), run.m_pFile) == nullptr)
        {
            if (std::ferror(run.m_pFile))
                Fail(0, "cannot read a sorted run back from " + PathToUtf8(m_tempFolder));
            return false;
        }
        SourceLine line;
        if (!ParseConvertedLine(reinterpret_cast<const unsigned char*>(m_szLine), std::strlen(m_szLine),
                                line))
        {
            Fail(0, "a sorted run in " + PathToUtf8(m_tempFolder) + " was changed while it was read");
            return false;
        }
        SetRecord(line, run.m_head);
        return true;
    }

    std::string m_strName;
    DiffOptions m_options;
    std::unique_ptr<CSourceReader> m_pReader;
    std::vector<unsigned char> m_vecTail;  // a partial line carried to the next chunk
    bool m_bInMemory;
    std::size_t m_nEntry;
    std::filesystem::path m_tempFolder;
    std::vector<Run> m_vecRuns;
    std::string m_strRunLastKey;
    std::vector<std::size_t> m_vecHeap;
    std::vector<DiffRecord> m_vecVariants;  // of every chunk, until they are handed to the merge
    char m_szLine[kRunLineSize];
};
}  // namespace

std::unique_ptr<CDiffSide> OpenSourceSide(std::FILE* pSource, const std::string& strName,
                                          const DiffOptions& options, std::string& strReason)
{
    std::unique_ptr<CSourceSide> pSide(new CSourceSide(strName, options));
    if (!pSide->Read(pSource))
    {
        strReason = pSide->Problem();
        return nullptr;
    }
    return pSide;
}
