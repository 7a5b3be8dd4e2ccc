// CExportSink and CExportText: the files of an export, in memory or beside their place.
#include "tools/ngdb/formats/ExportWriter.h"

#include "base/Files.h"
#include "tools/ngdb/formats/TemporaryOutput.h"

#include <system_error>

// Carries the bytes of an export into memory or into temporary files, and turns the collected text
// into its plain or compressed file. Each file goes through Begin, Write and End in turn; on disk,
// Commit follows once after the last. m_pMemory selects the mode, and in memory End and Commit
// have nothing to do. The list of temporaries is what the destructor deletes, so it is emptied
// once all are renamed.
CExportSink::CExportSink(std::vector<ExportFile>& vecMemory)
    : m_pMemory(&vecMemory), m_pFile(nullptr), m_bFailed(false)
{
}

CExportSink::CExportSink(const std::string& strBase)
    : m_pMemory(nullptr), m_strBase(strBase), m_pFile(nullptr), m_bFailed(false)
{
}

CExportSink::~CExportSink()
{
    // Still open when a writer gave up between Begin and End. It is closed before the removal
    // because Windows may refuse to delete an open file.
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    RemoveTemporaries();
}

bool CExportSink::Begin(const std::string& strSuffix, std::string& strReason)
{
    m_bFailed = false;
    if (m_pMemory != nullptr)
    {
        m_pMemory->push_back(ExportFile{strSuffix, {}});
        return true;
    }
    const std::filesystem::path pathBase = PathFromUtf8(m_strBase);
    std::error_code error;
    // Folders are made before the first file only. An error is not reported here, since opening
    // the file then fails and gives the reason.
    if (m_vecTemporaries.empty() && pathBase.has_parent_path())
        std::filesystem::create_directories(pathBase.parent_path(), error);
    const std::filesystem::path pathTemporary = PathFromUtf8(m_strBase + strSuffix + ".tmp");
    m_vecSuffixes.push_back(strSuffix);
    m_vecTemporaries.push_back(pathTemporary);
    m_pFile = OpenFile(pathTemporary, "wb");
    if (m_pFile == nullptr)
    {
        strReason = PathToUtf8(pathTemporary) + ": cannot write";
        return false;
    }
    return true;
}

bool CExportSink::End(std::string& strReason)
{
    if (m_pMemory != nullptr)
        return true;
    bool bWritten = m_pFile != nullptr && !m_bFailed;
    // fclose stands first so that it runs even after a failed write. Its result counts because
    // buffered bytes may reach the disk only now.
    if (m_pFile != nullptr)
        bWritten = std::fclose(m_pFile) == 0 && bWritten;
    m_pFile = nullptr;
    if (!bWritten)
        strReason = PathToUtf8(m_vecTemporaries.back()) + ": cannot write";
    return bWritten;
}

bool CExportSink::Commit(std::string& strReason)
{
    bool bSound = true;
    std::error_code error;
    for (std::size_t i = 0; i < m_vecTemporaries.size() && bSound; ++i)
    {
        const std::string& strSuffix = m_vecSuffixes[i];
        if (!MoveIntoPlace(m_vecTemporaries[i], PathFromUtf8(m_strBase + strSuffix), strReason))
            bSound = false;
        if (strSuffix == ".dict" || strSuffix == ".dict.dz")
            std::filesystem::remove(PathFromUtf8(m_strBase + (strSuffix == ".dict" ? ".dict.dz" : ".dict")),
                                    error);
    }
    // After a failed rename the list is kept, so the destructor removes the temporaries that
    // remain.
    if (bSound)
        m_vecTemporaries.clear();
    return bSound;
}

void CExportSink::RemoveTemporaries()
{
    std::error_code error;
    for (const std::filesystem::path& path : m_vecTemporaries)
        std::filesystem::remove(path, error);
    m_vecTemporaries.clear();
}

bool CExportText::Finish(CExportSink& sink, std::string& strReason)
{
    if (!sink.Begin(m_bCompress ? ".dict.dz" : ".dict", strReason))
        return false;
    if (!m_bCompress)
    {
        sink.Write(m_vecPlain.data(), m_vecPlain.size());
        // Assigning a new vector gives the memory back, where clear() would keep the capacity.
        m_vecPlain = std::vector<unsigned char>();
    }
    else if (!m_zip.Finish(&CExportSink::WriteBytes, &sink, strReason))
        return false;
    return sink.End(strReason);
}

std::string OneLineValue(const std::string& strValue)
{
    std::string strOut;
    for (char c : strValue)
    {
        // "a\r\nb" becomes "a<br>b": the line feed makes the tag and the carriage return is
        // dropped, also when it stands alone.
        if (c == '\n')
            strOut += "<br>";
        else if (c != '\r')
            strOut += c;
    }
    return strOut;
}
