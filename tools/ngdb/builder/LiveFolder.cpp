// Reading a database folder as one build's files, mending a cut-short swap before a check, naming leftovers.
#include "tools/ngdb/builder/LiveFolder.h"

#include "base/Files.h"
#include "engine/EngineContext.h"
#include "engine/SwapGuard.h"
#include "engine/TableFiles.h"
#include "settings/DataDisc.h"
#include "settings/InstallPaths.h"
#include "settings/Platform.h"
#include "tools/ngdb/builder/BuildLock.h"
#include "tools/ngdb/builder/LiveSwap.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace
{
// Reads a folder's files with fnRead(strReason) as OpenOneBuild's opener: files read
// whole need no closing before the next attempt.
template <typename ReadFiles>
class CReadOfOneBuild final : public CBuildOpener
{
public:
    CReadOfOneBuild(ReadFiles& fnRead, std::string& strReason) : m_fnRead(fnRead), m_strReason(strReason) {}
    OpenAttempt OpenFiles(const FolderReading&) override
    {
        return m_fnRead(m_strReason) ? OpenAttempt::Opened : OpenAttempt::Failed;
    }
    void CloseFiles() override {}

private:
    ReadFiles& m_fnRead;
    std::string& m_strReason;
};

// Calls fnRead between two readings of the folder until they show one build (a
// folder whose path is too long for the engine's readings is read as it is);
// false with a reason when fnRead fails or every attempt met a swap.
template <typename ReadFiles>
bool DoOfOneBuild(const std::string& strFolder, ReadFiles fnRead, std::string& strReason,
                  const OpenTries& tries = OpenTries{})
{
    // A swap that no build is finishing is not waited for.
    if (IsSwapCutShort(strFolder))
    {
        strReason = CutShortSwapReason(strFolder);
        return false;
    }
    CReadOfOneBuild<ReadFiles> reader(fnRead, strReason);
    switch (OpenOneBuild(WithFinalSeparator(strFolder).c_str(), tries, reader))
    {
        case BuildOpen::Opened:
            return true;
        case BuildOpen::Failed:
            return false;
        case BuildOpen::Busy:
            break;
    }
    strReason = IsSwapCutShort(strFolder)
                    ? CutShortSwapReason(strFolder)
                    : strFolder + ": the database is being replaced (its files changed while they were read, "
                                  "for about 2.5 seconds); try again";
    return false;
}

bool ReadOfOneBuild(const std::string& strFolder,
                    const std::vector<std::pair<const char*, TableFile*>>& vecFiles, std::string& strReason,
                    bool* pbMarker = nullptr, const OpenTries& tries = OpenTries{})
{
    return DoOfOneBuild(
        strFolder,
        [&](std::string& strWhy)
        {
            for (const auto& file : vecFiles)
            {
                if (!ReadTableFile(strFolder, file.first, *file.second, strWhy))
                    return false;
            }
            // Between the same readings as the files: a swap that moves the marker
            // out afterwards does not make it missing from this build.
            if (pbMarker != nullptr)
                *pbMarker = IsFile(PathFromUtf8(strFolder) / kDataDiscMarker);
            return true;
        },
        strReason, tries);
}
}  // namespace

bool ReadTablesOfOneBuild(const std::string& strFolder, TableFile& tre, TableFile& cor, TableFile& ext,
                          std::string& strReason, bool* pbMarker, const OpenTries& tries)
{
    return ReadOfOneBuild(
        strFolder, {{kIndexFileExtension, &tre}, {kRecordFileExtension, &cor}, {kTextFileExtension, &ext}},
        strReason, pbMarker, tries);
}

bool IsSwapCutShort(const std::string& strFolder)
{
    const std::filesystem::path pathFolder = PathFromUtf8(strFolder);
    auto SwapHasMarkerOut = [&]()
    { return !IsFile(pathFolder / kDataDiscMarker) && IsFile(pathFolder / kSwapJournalName); };
    // The marker before the journal: a swap writes the journal first and removes it last.
    if (!SwapHasMarkerOut() || !IsFile(pathFolder / kLockFileName))
        return false;
    CFileLock lock;
    std::string strReason;
    if (lock.TryLock(pathFolder / kLockFileName, strReason) != CFileLock::Result::Acquired)
        return false;  // a build holds it: its swap goes on
    // Under the lock no build can be swapping: a journal still there was left by one that stopped.
    return SwapHasMarkerOut();
}

std::string CutShortSwapReason(const std::string& strFolder)
{
    return strFolder + ": a swap was cut short here (" + kSwapJournalName + "); ngdb check " + strFolder +
           " mends it (so does the next ngdb build)";
}

bool ReadRecordsOfOneBuild(const std::string& strFolder, TableFile& cor, TableFile& ext,
                           std::string& strReason)
{
    return ReadOfOneBuild(strFolder, {{kRecordFileExtension, &cor}, {kTextFileExtension, &ext}}, strReason);
}

bool NoteFolderState(const std::string& strFolder, bool bRepair, std::vector<std::string>& vecNotes)
{
    const std::filesystem::path pathFolder = PathFromUtf8(strFolder);
    bool bSound = true;
    if (IsFile(pathFolder / kSwapJournalName))
    {
        CBuildLock lock;
        std::string strHolder;
        const CBuildLock::Result result =
            bRepair ? lock.Acquire(pathFolder, false, "ngdb check " + strFolder, strHolder)
                    : CBuildLock::Result::Failed;
        if (result == CBuildLock::Result::Acquired)
        {
            std::string strReport;
            const RepairResult repair = RepairSwap(pathFolder, nullptr, strReport);
            if (repair != RepairResult::Nothing)
                vecNotes.push_back(strReport);
            bSound = repair != RepairResult::Damaged;
        }
        else if (result == CBuildLock::Result::Held)
            vecNotes.push_back("a build is swapping its files in now (" + strHolder + ")");
        else
            vecNotes.push_back(std::string("a swap was cut short here (") + kSwapJournalName +
                               "); ngdb check or the next ngdb build mends it");
    }
    for (const std::string& strName : LeftoverFolders(pathFolder))
    {
        vecNotes.push_back(InFolder(strFolder, strName) +
                           (IsStagingFolderName(strName)
                                ? ": the files of a build that did not finish (the next build removes them)"
                                : ": replaced files that a swap left behind (the next build removes them)"));
    }
    return bSound;
}

bool OpenRecordsOfOneBuild(const std::string& strFolder, CStreamSource& cor, CStreamSource& ext,
                           std::string& strReason)
{
    return OpenRecordsOfOneBuild(strFolder, cor, ext, nullptr, strReason);
}

bool OpenRecordsOfOneBuild(const std::string& strFolder, CStreamSource& cor, CStreamSource& ext,
                           TableFile* pTre, std::string& strReason)
{
    return DoOfOneBuild(
        strFolder,
        [&](std::string& strWhy)
        {
            cor.Close();
            ext.Close();
            if (pTre != nullptr && !ReadTableFile(strFolder, kIndexFileExtension, *pTre, strWhy))
                return false;
            for (const auto& file :
                 {std::make_pair(kRecordFileExtension, &cor), std::make_pair(kTextFileExtension, &ext)})
            {
                const std::string strName = std::string(GetTableBaseName(kNamesTable)) + file.first;
                if (!file.second->Adopt(OpenFile(PathFromUtf8(strFolder) / strName, "rb"),
                                        CStreamSource::kMaxBufferSize))
                {
                    strWhy = InFolder(strFolder, strName) + ": cannot read: " + std::strerror(errno);
                    return false;
                }
            }
            return true;
        },
        strReason);
}
