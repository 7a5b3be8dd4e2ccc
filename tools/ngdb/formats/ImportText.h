// The input of an import as its readers see it: its files as byte spans, the text file (at hand or inflated as it is read), and the checks every reader makes.
#pragma once

#include "tools/ngdb/formats/Dictzip.h"
#include "tools/ngdb/formats/EntryLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// A byte span of an input file, with its name for messages.
struct ImportFile
{
    std::string m_strName;
    const unsigned char* m_pData;
    std::size_t m_nSize;
};

// The text file of a dictionary as the readers see it: a span of bytes at hand,
// or a .dict.dz inflated as far as the entries read so far need.
class CImportText
{
public:
    explicit CImportText(const ImportFile& file) : m_file(file), m_pInflater(nullptr) {}
    // pInflater (not owned) has been started on the compressed file strName.
    CImportText(const std::string& strName, CGzipInflater* pInflater)
        : m_file{strName, nullptr, 0}, m_pInflater(pInflater)
    {
    }

    const std::string& Name() const { return m_file.m_strName; }
    // Points p at the nSize bytes from nOffset; false when the text does not hold
    // them. The pointer holds until the next call.
    bool Range(uint64_t nOffset, uint64_t nSize, const unsigned char*& p);
    // The size of the whole text, for the message of a failed Range (a compressed
    // text is inflated on to its end without keeping it, or as far as it could be: an
    // import then fails with the inflater's reason); Range takes no more text after it.
    uint64_t Size();

private:
    ImportFile m_file;
    CGzipInflater* m_pInflater;
};

// A word for a message: quoted, its first 64 bytes.
std::string QuotedWord(const std::string& strWord);
// The text without the spaces, tabs and CRs at its ends.
std::string Trimmed(const std::string& strText);
TextSpan TrimmedSpan(TextSpan text);

// True when the n bytes at p are well-formed UTF-8; otherwise false with the
// reason "PLACE: invalid UTF-8 at byte N (0xNN)", PLACE from fnPlace().
template <typename PlaceFunction>
bool CheckUtf8(const unsigned char* p, std::size_t n, PlaceFunction fnPlace, std::string& strReason)
{
    std::size_t nBadAt = 0;
    if (IsValidUtf8(p, n, nBadAt))
        return true;
    char szByte[8];
    std::snprintf(szByte, sizeof(szByte), "0x%02X", static_cast<unsigned>(p[nBadAt]));
    strReason = fnPlace() + ": invalid UTF-8 at byte " + std::to_string(nBadAt) + " (" + szByte + ")";
    return false;
}

// The readers (ReadStarDict, ReadDictd, ReadTsv): every offset, length and count checked against the bytes at hand.
// False with a reason naming the file and the place for damaged input ("x.idx:
// word 12 'SMITH': its text at 400, 90 bytes, lies past the end of x.dict (450
// bytes)"); then the writer's text must not be used, and its thread has been
// stopped (Stop), so the files may go at once. A text inflated as it is read
// may end early when its .dict.dz is damaged: the caller then reports the
// inflater's reason (CGzipInflater::InflateTail) instead of the reader's.
