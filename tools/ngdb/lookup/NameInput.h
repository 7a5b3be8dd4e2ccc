// The names that ngdb lookup reads from a file or from standard input: one per line, each line bounded.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// The longest line a list of names may hold, without its line end. A name is at
// most 23 characters (a key), 69 bytes in UTF-8, and the viewer's box takes no more
// than it can store; a line of a kilobyte is therefore no name, and a longer one is
// refused instead of being held in memory, whatever the input's size.
constexpr std::size_t kMaxNameLineLength = 1024;

enum class NameLineResult
{
    Line,       // a name line (not empty)
    End,        // the input is used up
    TooLong,    // a line longer than the bound: the input is not a list of names
    ReadError,  // the input cannot be read (a folder, an input/output error)
};

// Reads a stream of names line by line: a UTF-8 byte order mark before the first
// line is dropped, a line ends at LF (a CR before it is dropped, as is a last line's
// missing LF), and empty lines are skipped. Memory stays within one read block and one
// bounded line.
class CNameLineReader
{
public:
    explicit CNameLineReader(std::FILE* pIn, std::size_t nMaxLength = kMaxNameLineLength);

    // The next non-empty line into strLine (without its line end), or why there is none.
    NameLineResult Next(std::string& strLine);

    // The 1-based number of the line read last (the too-long one after TooLong).
    std::size_t LineNumber() const { return m_nLine; }

private:
    // Refills the block; false at the end of the input or at a read error.
    bool Fill();

    std::FILE* m_pIn;
    std::size_t m_nMaxLength;
    std::size_t m_nLine;
    std::size_t m_nAt;    // next unread byte in the block
    std::size_t m_nSize;  // bytes in the block
    bool m_bStarted;      // the byte order mark has been looked for
    bool m_bEnded;
    bool m_bReadError;
    char m_abBlock[16384];
};

// One message for a reader that stopped: "NAME:LINE: ..." for a line beyond the bound,
// "NAME: cannot read: ..." for a read error (pszWhy from errno).
std::string NameInputProblem(const std::string& strInput, NameLineResult result, std::size_t nLine,
                             const char* pszWhy);
