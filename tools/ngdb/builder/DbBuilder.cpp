// The build: source checked and sorted, then records, text lines and index written in one pass.
#include "tools/ngdb/builder/DbBuilder.h"

#include "base/Files.h"
#include "base/MessageText.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"
#include "engine/TextFormat.h"
#include "settings/DataDisc.h"
#include "tools/ngdb/builder/BuildLock.h"
#include "tools/ngdb/builder/IndexLayout.h"
#include "tools/ngdb/builder/LiveSwap.h"
#include "tools/ngdb/builder/Progress.h"
#include "tools/ngdb/builder/TreeBuilder.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

namespace
{
// Turns a source text into a database folder's index, record and text files plus a marker file, or
// leaves a message and a result code. BuildDatabase reads, sorts and resolves the source before it
// touches the output folder, then takes the lock, mends an earlier swap and writes into a staging
// folder. WriteTableFiles goes once through the sorted entries, so a record's number is its
// entry's position and the index entries can point at ranges of records. The four files are
// flushed, synced and closed before PlaceDatabase swaps them in, with the lock held until
// BuildDatabase returns.
constexpr int64_t kMaxInt32 = std::numeric_limits<int32_t>::max();
constexpr std::size_t kPrefetchDistance = 16;  // entries ahead whose lines are fetched early

// Writes the fields of a converted line as a text line: each field followed by the
// separator, then the line feed.
void WriteTextLine(const SourceLine& line, CByteWriter& writer)
{
    CSourceFields fields(line);
    const unsigned char* pField = nullptr;
    std::size_t nField = 0;
    // Fields "ab" and "c" come out as ab, separator, c, separator, line feed: the last field has
    // its separator too.
    while (fields.Next(pField, nField))
    {
        writer.Write(pField, nField);
        writer.WriteByte(kFieldSeparator);
    }
    writer.WriteByte(kLineEnd);
}

// One file of the new database while it is written in the staging folder.
struct OutputFile
{
    // Borrowed: the strings behind it in BuildDatabase have to outlive the array.
    const char* m_pszName;
    std::filesystem::path m_pathFinal;
    std::filesystem::path m_pathTemporary;
    // Non-null exactly while the file is open, which tells RemoveTemporaries whether there is
    // something to close.
    std::FILE* m_pFile;
};

// The callback that CBuildLock::Acquire calls before it blocks. pUser carries the stream to print
// on, and null keeps a quiet build silent.
void SayWaiting(void* pUser, const std::string& strHolder)
{
    if (pUser != nullptr)
        std::fprintf(static_cast<std::FILE*>(pUser), "ngdb build: waiting for another build (%s)\n",
                     strHolder.c_str());
}

// Copes with a half-filled array: an entry that was never opened has a null file and an empty
// path.
void RemoveTemporaries(OutputFile* aFiles, int nCount)
{
    for (int i = 0; i < nCount; ++i)
    {
        // Closed before the removal, because Windows does not normally delete a file that is still
        // open.
        if (aFiles[i].m_pFile != nullptr)
        {
            std::fclose(aFiles[i].m_pFile);
            aFiles[i].m_pFile = nullptr;
        }
        // The error is dropped, since this runs on a path that already reports a failure.
        std::error_code error;
        std::filesystem::remove(aFiles[i].m_pathTemporary, error);
    }
}

// Whether the folder's record file holds a record: longer than its closing record size.
bool HoldsRecords(const std::filesystem::path& pathFolder)
{
    const std::string strCor = std::string(GetTableBaseName(kNamesTable)) + kRecordFileExtension;
    std::error_code error;
    const std::uintmax_t nSize = std::filesystem::file_size(pathFolder / strCor, error);
    // A missing file sets error and so counts as holding nothing. A file of exactly 4 bytes has
    // just the closing size and counts as empty too.
    return !error && nSize > sizeof(int32_t);
}
}  // namespace

// A scratch file that is removed when it is no longer wanted, whatever happens.
class CPostOrderFile
{
public:
    // Only notes the path; nothing is on the disk until Create.
    explicit CPostOrderFile(const std::filesystem::path& path)
        : m_path(path), m_pFile(nullptr), m_bMade(false)
    {
    }
    ~CPostOrderFile() { Remove(); }
    CPostOrderFile(const CPostOrderFile&) = delete;
    CPostOrderFile& operator=(const CPostOrderFile&) = delete;

    bool Create()
    {
        m_pFile = OpenFile(m_path, "wb");
        // Stays true after Close, so that Remove still deletes the file. After a failed Create it
        // is false, and Remove leaves the path alone.
        m_bMade = m_pFile != nullptr;
        return m_bMade;
    }
    std::FILE* File() const { return m_pFile; }
    // The pointer is cleared before fclose, so a second call finds null and returns true instead
    // of closing twice. The result matters: fclose writes out what stdio still buffers and can
    // fail on a full disk.
    bool Close()
    {
        std::FILE* pFile = m_pFile;
        m_pFile = nullptr;
        return pFile == nullptr || std::fclose(pFile) == 0;
    }
    // May be called more than once: WriteTableFiles calls it early, and the destructor then finds
    // nothing left to do.
    void Remove()
    {
        Close();
        if (m_bMade)
        {
            std::error_code error;
            std::filesystem::remove(m_path, error);
            m_bMade = false;
        }
    }

private:
    std::filesystem::path m_path;
    std::FILE* m_pFile;
    bool m_bMade;
};

// The index of a big tree is built first into a file of its own beside the table's
// (pathPostOrder), not in memory: while the records are written the source and its
// entries are held, and the tree would come on top of them. The reader gives them
// back before the tree is read again and laid out in blocks, and the file goes.
bool WriteTableFiles(CSourceReader& reader, int32_t nRecordSize, CByteWriter& treWriter,
                     CByteWriter& corWriter, CByteWriter& extWriter,
                     const std::filesystem::path& pathPostOrder, std::string& strReason)
{
    const CLargeArray<SourceEntry>& vecEntries = reader.Entries();
    // Record numbers and file offsets are stored as int32_t. The count is tested first, and the
    // product is taken in 64 bits, so the test itself cannot overflow.
    if (static_cast<int64_t>(vecEntries.size()) > kMaxInt32 ||
        static_cast<int64_t>(vecEntries.size()) * RecordStride(nRecordSize) +
                static_cast<int64_t>(kRecordTrailerSize) >
            kMaxInt32)
    {
        strReason = "too many names: the record file would exceed 2 GB";
        return false;
    }
    int64_t nKeyCount = 0;
    for (std::size_t i = 0; i < vecEntries.size(); ++i)
    {
        // Equal keys are neighbours after SortEntries, so comparing with the previous entry is
        // enough: keys A, A, B count as 2.
        if (i == 0 || !reader.SameKey(vecEntries[i - 1], vecEntries[i]))
            ++nKeyCount;
    }
    // Each variant is a key of its own over its name's records, in key order among the names'.
    if (!reader.VariantsResolved())
    {
        strReason = "the variants have not been matched with their names (ResolveVariants)";
        return false;
    }
    const std::vector<SourceVariant>& vecVariants = reader.Variants();
    nKeyCount += static_cast<int64_t>(vecVariants.size());
    std::size_t nNextVariant = 0;
    // Adds the variants whose keys sort before pszKey, or all that remain when it is null.
    // nNextVariant carries on from call to call, so each variant goes in once, and the tree
    // receives its keys in ascending order as long as the variants are sorted themselves.
    const auto AddVariantsBefore = [&](CTreeBuilder& tree, const char* pszKey)
    {
        for (; nNextVariant < vecVariants.size() &&
               (pszKey == nullptr || CompareKeys(vecVariants[nNextVariant].m_szKey, pszKey) < 0);
             ++nNextVariant)
        {
            const SourceVariant& variant = vecVariants[nNextVariant];
            IndexEntry entry;
            // Clears padding and the key's tail as well, so that no stray memory ends up in the
            // entry.
            std::memset(&entry, 0, sizeof(entry));
            entry.m_nFirstRecord = variant.m_nFirstRecord;
            entry.m_nRecordCount = variant.m_nRecordCount;
            std::memcpy(entry.m_szKey, variant.m_szKey, kIndexKeySize);
            tree.AddKey(entry);
        }
    };
    // Tested with the variants included and before anything is written; the tree is planned from
    // this exact count.
    if (nKeyCount > CTreeBuilder::MaxKeyCount())
    {
        strReason = "too many names: the index would exceed 2 GB";
        return false;
    }

    // A tree of more than three levels is built in post-order into a file of its own,
    // then written in the block layout (IndexLayout.h); a smaller one goes to the
    // index as it is built.
    const bool bBlocks = CTreeBuilder::HeightFor(nKeyCount) >= kBlockLayoutMinHeight;
    // Its destructor deletes the scratch file on every early return below.
    CPostOrderFile postOrderFile(pathPostOrder);
    if (bBlocks && !postOrderFile.Create())
    {
        strReason = PathToUtf8(pathPostOrder) + ": cannot write: " + std::strerror(errno);
        return false;
    }
    // Declared outside the block because it is needed after the writer that supplies it is gone.
    std::size_t nPostOrderSize = 0;
    {  // the post-order writer is done with its file at the end of this block
        CByteWriter postOrderWriter(postOrderFile.File());
        // The key count fixes the tree's shape in advance, so it has to match the number of AddKey
        // calls below. Finish reports a mismatch.
        CTreeBuilder tree(nKeyCount, bBlocks ? postOrderWriter : treWriter);
        std::vector<unsigned char> vecRecord(static_cast<std::size_t>(RecordStride(nRecordSize)));
        std::size_t nGroupBegin = 0;
        for (std::size_t i = 0; i < vecEntries.size(); ++i)
        {
            // In key order the lines lie scattered through the source, so each would likely miss
            // the cache. Adding to i, rather than subtracting 16 from the size, keeps the unsigned
            // arithmetic from wrapping on short lists.
            if (i + kPrefetchDistance < vecEntries.size())
                reader.PrefetchLine(vecEntries[i + kPrefetchDistance]);
            const SourceLine line = reader.LineOf(vecEntries[i]);
            // Zero-filled, so the bytes after the name are zeros.
            char szName[kIndexKeySize] = {};
            std::memcpy(szName, line.m_pName, line.m_nNameLength);
            // Tests where this line starts, since that offset is what the record stores.
            if (extWriter.Position() > kMaxInt32)
            {
                strReason = "the text file would exceed 2 GB";
                return false;
            }
            // Has to come before WriteTextLine, which moves the position on: the record needs the
            // start of its own line.
            if (!EncodeRecord(static_cast<int32_t>(extWriter.Position()), szName, nRecordSize,
                              vecRecord.data()))
            {
                strReason = "a name does not fit the record size";  // the reader has checked this
                return false;
            }
            corWriter.Write(vecRecord.data(), vecRecord.size());
            WriteTextLine(line, extWriter);

            const bool bGroupEnds =
                i + 1 == vecEntries.size() || !reader.SameKey(vecEntries[i], vecEntries[i + 1]);
            // For keys A, A, B the group A ends at i = 1 with first record 0 and count 2. Then
            // nGroupBegin becomes 2, and B ends at i = 2 with first record 2 and count 1.
            if (bGroupEnds)
            {
                IndexEntry entry;
                std::memset(&entry, 0, sizeof(entry));
                entry.m_nFirstRecord = static_cast<int32_t>(nGroupBegin);
                entry.m_nRecordCount = static_cast<int32_t>(i + 1 - nGroupBegin);
                reader.KeyOf(vecEntries[i], entry.m_szKey);
                // Variants with smaller keys go in ahead of the name's key, to keep the tree's
                // input in order.
                AddVariantsBefore(tree, entry.m_szKey);
                tree.AddKey(entry);
                nGroupBegin = i + 1;
            }
        }
        // Variants that sort after the last name are still waiting here.
        AddVariantsBefore(tree, nullptr);
        unsigned char abTrailer[kRecordTrailerSize];
        EncodeRecordTrailer(nRecordSize, abTrailer);
        corWriter.Write(abTrailer, sizeof(abTrailer));
        if (!tree.Finish())
        {
            strReason = "the index came out with a different number of keys than planned";
            return false;
        }
        // Taken after Finish, which may still write nodes. It sizes the buffer that the file is
        // read back into.
        nPostOrderSize = static_cast<std::size_t>(postOrderWriter.Position());
        if (bBlocks && !postOrderWriter.Flush())
        {
            strReason = PathToUtf8(pathPostOrder) + ": write error (disk full?)";
            return false;
        }
    }
    // A smaller tree has already gone straight to treWriter.
    if (!bBlocks)
        return true;
    // Closed before it is read back, so that the bytes held by stdio are in the file.
    if (!postOrderFile.Close())
    {
        strReason = PathToUtf8(pathPostOrder) + ": write error (disk full?)";
        return false;
    }
    // From here on vecEntries and vecVariants must not be used, as they refer to what the reader
    // has given back.
    reader.Release();
    CLargeBuffer postOrder;
    if (!postOrder.Allocate(nPostOrderSize))
    {
        strReason = "not enough memory to lay the index out in blocks";
        return false;
    }
    std::string strReadReason;
    if (!ReadFileInto(pathPostOrder, postOrder.Data(), nPostOrderSize, strReadReason))
    {
        strReason = PathToUtf8(pathPostOrder) + ": cannot read: " + strReadReason;
        return false;
    }
    // The tree is in memory now, so its disk space is freed before the final index is written.
    postOrderFile.Remove();
    if (!WriteIndexInBlocks(postOrder.Data(), nPostOrderSize, treWriter))
    {
        strReason = "the index could not be laid out in blocks";
        return false;
    }
    return true;
}

// Shorthand for callers that set just the record size; every other option keeps its default.
BuildResult BuildDatabase(const std::string& strSource, const std::string& strOutDir, int32_t nRecordSize,
                          std::FILE* pErr)
{
    BuildOptions options;
    options.m_nRecordSize = nRecordSize;
    return BuildDatabase(strSource, strOutDir, options, pErr);
}

BuildResult BuildDatabase(const std::string& strSource, const std::string& strOutDir,
                          const BuildOptions& options, std::FILE* pErr)
{
    const int32_t nRecordSize = options.m_nRecordSize;
    CProgress progress(pErr, options.m_bProgress && !options.m_bQuiet);
    // The paths as messages quote them (a control byte in a name could drive a terminal).
    const std::string strShownSource = EscapeForMessage(strSource);
    const std::string strShownOut = EscapeForMessage(strOutDir);
    if (!IsValidRecordTextSize(nRecordSize))
    {
        std::fprintf(pErr, "ngdb build: the record size must be %d to %d\n", kMinRecordTextSize,
                     kMaxRecordTextSize);
        return BuildResult::Refused;
    }
    // The source goes straight into the reader's buffer, where it is converted.
    CSourceReader reader(nRecordSize);
    const std::filesystem::path pathSource = PathFromUtf8(strSource);
    std::uintmax_t nSize = 0;
    std::string strReason;
    if (!GetFileSize(pathSource, nSize, strReason))
    {
        std::fprintf(pErr, "%s: cannot read: %s\n", strShownSource.c_str(), strReason.c_str());
        return BuildResult::Unreadable;
    }
    progress.Step("reading " + strSource);
    unsigned char* pBuffer = reader.PrepareBuffer(static_cast<std::size_t>(nSize));
    // With no buffer the read is skipped, and ReadPrepared below decides the outcome.
    if (pBuffer != nullptr && !ReadFileInto(pathSource, pBuffer, static_cast<std::size_t>(nSize), strReason))
    {
        std::fprintf(pErr, "%s: cannot read: %s\n", strShownSource.c_str(), strReason.c_str());
        return BuildResult::Unreadable;
    }
    const auto Refuse = [&]()
    {
        progress.Clear();
        for (const SourceProblem& problem : reader.Problems())
        {
            if (problem.m_nLine == 0)
                std::fprintf(pErr, "%s: %s\n", strShownSource.c_str(), problem.m_strReason.c_str());
            else
                std::fprintf(pErr, "%s:%zu: %s\n", strShownSource.c_str(), problem.m_nLine,
                             problem.m_strReason.c_str());
        }
        // The reader may count more problems than it keeps: with 120 counted and 100 kept, the
        // message says 20 more.
        if (reader.ProblemCount() > reader.Problems().size())
            std::fprintf(pErr, "%s: %zu more bad lines\n", strShownSource.c_str(),
                         reader.ProblemCount() - reader.Problems().size());
        std::fprintf(pErr, "ngdb build: nothing written\n");
        return BuildResult::Refused;
    };
    progress.Step("checking " + std::to_string(nSize) + " bytes of source");
    if (!reader.ReadPrepared(static_cast<std::size_t>(nSize)))
        return Refuse();
    progress.Step("sorting " + std::to_string(reader.Entries().size()) + " entries");
    // Sorting comes before ResolveVariants because a variant refers to its name's records by
    // number, and those numbers are positions in sorted order.
    reader.SortEntries();
    if (!reader.ResolveVariants())
        return Refuse();

    const std::filesystem::path pathOut = PathFromUtf8(strOutDir);
    std::error_code error;
    std::filesystem::create_directories(pathOut, error);
    // This test decides, not the error of create_directories, so a folder that already exists is
    // fine.
    if (!std::filesystem::is_directory(pathOut, error))
    {
        progress.Clear();
        std::fprintf(pErr, "%s: cannot create the folder\n", strShownOut.c_str());
        return BuildResult::Unwritable;
    }
    // One build at a time: the lock is held across the writing and the swap.
    CBuildLock lock;
    std::string strHolder;
    const std::string strCommand = "ngdb build " + strSource + " --out " + strOutDir;
    // The progress line is cleared first because Acquire may print a waiting message and then
    // block.
    progress.Clear();
    const CBuildLock::Result lockResult = lock.Acquire(pathOut, options.m_bWait, strCommand, strHolder,
                                                       &SayWaiting, options.m_bQuiet ? nullptr : pErr);
    if (lockResult == CBuildLock::Result::Held)
    {
        std::fprintf(pErr,
                     "ngdb build: %s: another build is working there (%s); nothing written (--wait waits "
                     "for it)\n",
                     strShownOut.c_str(), strHolder.c_str());
        return BuildResult::Busy;
    }
    // After a failure strHolder has the reason, not a holder.
    if (lockResult != CBuildLock::Result::Acquired)
    {
        std::fprintf(pErr, "ngdb build: %s; nothing written\n", strHolder.c_str());
        return BuildResult::Unwritable;
    }
    // A swap that a crash cut short is mended first, and what earlier builds left is removed.
    std::string strRepair;
    const RepairResult repair = RepairSwap(pathOut, options.m_pSwapFiles, strRepair);
    if (repair == RepairResult::Damaged)
    {
        std::fprintf(pErr, "ngdb build: %s: %s; nothing written\n", strShownOut.c_str(), strRepair.c_str());
        return BuildResult::Damaged;
    }
    if (repair != RepairResult::Nothing)
        std::fprintf(pErr, "ngdb build: %s: %s\n", strShownOut.c_str(), strRepair.c_str());
    RemoveLeftoverFolders(pathOut);
    // Looked at under the lock and after the repair, so it judges the database as it now stands.
    // It keeps an empty source from wiping out a filled database by mistake.
    if (reader.Entries().empty() && !options.m_bAllowEmpty && HoldsRecords(pathOut))
    {
        std::fprintf(pErr,
                     "ngdb build: %s has no names, and the database in %s has names that it would "
                     "remove; nothing written (--allow-empty builds it all the same)\n",
                     strShownSource.c_str(), strShownOut.c_str());
        return BuildResult::Refused;
    }
    // Read under the lock, so two builds cannot both take the same generation: after 7 this one
    // writes 8.
    const std::string strMarker = MakeMarkerText(ReadMarkerGeneration(pathOut) + 1);

    // Everything is written beside the live files first, in a staging folder of this build's own.
    const std::filesystem::path pathStaging = MakeStagingFolder(pathOut);
    if (pathStaging.empty())
    {
        std::fprintf(pErr, "%s: cannot create a staging folder there\n", strShownOut.c_str());
        return BuildResult::Unwritable;
    }

    const char* pszBase = GetTableBaseName(kNamesTable);
    const std::string strTre = std::string(pszBase) + kIndexFileExtension;
    const std::string strCor = std::string(pszBase) + kRecordFileExtension;
    const std::string strExt = std::string(pszBase) + kTextFileExtension;
    // The order counts: the writers below pick their files by index, 0 to 3.
    OutputFile aFiles[4] = {
        {strTre.c_str(), {}, {}, nullptr},
        {strCor.c_str(), {}, {}, nullptr},
        {strExt.c_str(), {}, {}, nullptr},
        {kDataDiscMarker, {}, {}, nullptr},
    };
    for (OutputFile& file : aFiles)
    {
        file.m_pathFinal = pathOut / file.m_pszName;
        file.m_pathTemporary = pathStaging / file.m_pszName;
        file.m_pFile = OpenFile(file.m_pathTemporary, "wb");
        if (file.m_pFile == nullptr)
        {
            progress.Clear();
            std::fprintf(pErr, "%s: cannot write: %s\n", PathToUtf8(file.m_pathTemporary).c_str(),
                         std::strerror(errno));
            // Also closes the files opened in earlier rounds, which has to happen before
            // remove_all can clear the folder on Windows.
            RemoveTemporaries(aFiles, 4);
            std::filesystem::remove_all(pathStaging, error);
            return BuildResult::Unwritable;
        }
    }

    progress.Step("writing " + std::to_string(reader.Entries().size()) + " records");
    bool bWritten = false;
    {
        CByteWriter treWriter(aFiles[0].m_pFile);
        CByteWriter corWriter(aFiles[1].m_pFile);
        CByteWriter extWriter(aFiles[2].m_pFile);
        CByteWriter idWriter(aFiles[3].m_pFile);
        bWritten = WriteTableFiles(reader, nRecordSize, treWriter, corWriter, extWriter,
                                   pathStaging / (strTre + ".order"), strReason);
        idWriter.Write(strMarker.data(), strMarker.size());
        CByteWriter* apWriters[4] = {&treWriter, &corWriter, &extWriter, &idWriter};
        // Stops at the first failure, so strReason keeps the original cause.
        for (int i = 0; i < 4 && bWritten; ++i)
        {
            if (!apWriters[i]->Flush())
            {
                strReason = PathToUtf8(aFiles[i].m_pathTemporary) + ": write error (disk full?)";
                bWritten = false;
            }
        }
    }
    // The new database is on the disk before the swap begins and anything old goes
    // (a first build too: a crash must not leave a marker over files not yet written).
    for (OutputFile& file : aFiles)
    {
        // Follows the Flush above, since syncing can only cover bytes that have left the writer.
        if (bWritten && !SyncFile(file.m_pFile))
        {
            strReason = PathToUtf8(file.m_pathTemporary) + ": write error (disk full?)";
            bWritten = false;
        }
        // fclose stands first in the condition so that the file is closed even after an earlier
        // failure; bWritten only decides whether a new reason is recorded.
        if (std::fclose(file.m_pFile) != 0 && bWritten)
        {
            strReason = PathToUtf8(file.m_pathTemporary) + ": write error (disk full?)";
            bWritten = false;
        }
        file.m_pFile = nullptr;
    }
    if (!bWritten)
    {
        progress.Clear();
        std::fprintf(pErr, "ngdb build: %s; nothing written\n", strReason.c_str());
        // All handles are null by now, so this just deletes the files.
        RemoveTemporaries(aFiles, 4);
        std::filesystem::remove_all(pathStaging, error);
        return BuildResult::Unwritable;
    }

    // Stands in when the caller supplies no file operations of its own.
    CSwapFiles realFiles;
    (options.m_pSwapFiles != nullptr ? *options.m_pSwapFiles : realFiles).SyncFolder(pathStaging);

    progress.Step("putting the new files in place");
    SwapOptions swap;
    swap.m_pFiles = options.m_pSwapFiles;
    swap.m_nGatePauseMs = options.m_nGatePauseMs;
    // Called with every file closed and the lock still held.
    const PlaceResult result = PlaceDatabase(pathStaging, pathOut, swap, strReason);
    progress.Clear();
    switch (result)
    {
        case PlaceResult::Placed:
            return BuildResult::Built;
        // In both cases the old database stays, so the staging folder is of no more use and goes.
        case PlaceResult::InUse:
        case PlaceResult::Failed:
            std::fprintf(pErr,
                         "ngdb build: %s: %s; the database there is unchanged and usable, nothing replaced\n",
                         strShownOut.c_str(), strReason.c_str());
            std::filesystem::remove_all(pathStaging, error);
            return BuildResult::Unreplaced;
        // Leaves the switch for the message below, without removing the staging folder.
        case PlaceResult::Damaged:
            break;
    }
    std::fprintf(pErr, "ngdb build: %s: %s\n", strShownOut.c_str(), strReason.c_str());
    return BuildResult::Damaged;
}
