// MoveIntoPlace and CTemporaryOutput.
#include "tools/ngdb/formats/TemporaryOutput.h"

#include "base/Files.h"

#include <system_error>

bool MoveIntoPlace(const std::filesystem::path& pathFrom, const std::filesystem::path& pathTo,
                   std::string& strReason)
{
    std::error_code error;
    std::filesystem::rename(pathFrom, pathTo, error);
    if (error)
    {
        // Windows replaces no file by a rename: the old one goes first.
        std::error_code ignored;
        // The outcome of the removal is ignored: the second rename decides, and its error is the
        // one reported.
        std::filesystem::remove(pathTo, ignored);
        error.clear();
        std::filesystem::rename(pathFrom, pathTo, error);
    }
    if (!error)
        return true;
    // The reason is built before the removal, which reuses error and would overwrite the message
    // of the failed rename.
    strReason = PathToUtf8(pathTo) + ": cannot write: " + error.message();
    std::filesystem::remove(pathFrom, error);
    return false;
}

CTemporaryOutput::CTemporaryOutput(const std::string& strPath)
    : m_strPath(strPath), m_pathTemporary(PathFromUtf8(strPath + ".tmp")), m_pFile(nullptr)
{
    std::error_code error;
    const std::filesystem::path pathFinal = PathFromUtf8(strPath);
    if (pathFinal.has_parent_path())
        std::filesystem::create_directories(pathFinal.parent_path(), error);
    m_pFile = OpenFile(m_pathTemporary, "wb");
}

CTemporaryOutput::~CTemporaryOutput()
{
    // A file still held here means Commit was never reached, so the partial output is closed and
    // deleted.
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        std::error_code error;
        std::filesystem::remove(m_pathTemporary, error);
    }
}

std::string CTemporaryOutput::Name() const
{
    return PathToUtf8(m_pathTemporary);
}

bool CTemporaryOutput::Commit(std::string& strReason)
{
    std::FILE* pFile = m_pFile;
    // Cleared before the close, so that the destructor neither closes the stream a second time nor
    // removes the temporary file.
    m_pFile = nullptr;
    // fclose writes out what is still buffered, so an error such as a full disk may appear only
    // now.
    if (std::fclose(pFile) != 0)
    {
        strReason = Name() + ": cannot write";
        std::error_code error;
        std::filesystem::remove(m_pathTemporary, error);
        return false;
    }
    return MoveIntoPlace(m_pathTemporary, PathFromUtf8(m_strPath), strReason);
}
