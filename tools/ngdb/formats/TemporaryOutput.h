// A file written under a temporary name beside its place and renamed there when whole: the output of an import, the files of an export.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// Renames pathFrom to pathTo, replacing it (on Windows by removing it first); false
// with a reason, and pathFrom removed, when it cannot.
bool MoveIntoPlace(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                   std::string& strReason);

// The source being written: under a temporary name beside its place, renamed there
// when complete, removed when the import fails.
class CTemporaryOutput
{
public:
    // Opens strPath + ".tmp" (its folder made when missing); File() is null when it cannot.
    explicit CTemporaryOutput(const std::string& strPath);
    ~CTemporaryOutput();
    CTemporaryOutput(const CTemporaryOutput&) = delete;
    CTemporaryOutput& operator=(const CTemporaryOutput&) = delete;

    std::FILE* File() const { return m_pFile; }
    std::string Name() const;

    // Closes the file and puts it in place; false with a reason.
    bool Commit(std::string& strReason);

private:
    std::string m_strPath;
    std::filesystem::path m_pathTemporary;
    std::FILE* m_pFile;
};
