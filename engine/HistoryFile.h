// Names database engine: CHistoryFile, the empty scratch file "history.buf" in the install directory.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr std::size_t kHistoryPathSize = 256;  // up to 255 characters and a NUL
constexpr const char* kHistoryFileName = "history.buf";

class CHistoryFile
{
public:
    // Copies the full path and performs Truncate. A null or empty path, or one of more
    // than 255 characters, names no file: nothing is ever read, opened or created.
    explicit CHistoryFile(const char* pszPath);
    // Closes the stream if the owner has not.
    ~CHistoryFile();

    CHistoryFile(const CHistoryFile&) = delete;
    CHistoryFile& operator=(const CHistoryFile&) = delete;

    // Creates or empties the file ("wb+", closed at once), then holds it open "rb+".
    // When an open fails there is simply no stream; nothing is reported.
    void Truncate();
    // Closes the stream, if any. Nothing is ever written into the file.
    void Close();

    bool IsOpen() const { return m_pFile != nullptr; }
    const char* GetPath() const { return m_szPath; }

private:
    std::FILE* m_pFile;
    char m_szPath[kHistoryPathSize];
};
