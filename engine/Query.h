// Names database engine: CQuery, the name to look up and the table to search.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kQueryNameSize = 256;  // up to 255 characters and a NUL
constexpr const char* kNameTooLongError = "last name is too long";
constexpr std::size_t kQueryErrorSize = 256;  // "query error: <message>.\n" and a NUL

class CQuery
{
public:
    // Starts with an empty name and table 0 (no table); SetName and SetTableIndex complete it.
    CQuery();
    ~CQuery();

    // Stores a name of up to 255 characters: true. A longer text is refused: false,
    // and the previous name is kept; the viewer then says FormatError of
    // kNameTooLongError in an OK message box.
    bool SetName(const char* pszText);
    void SetTableIndex(int8_t nTableIndex);

    // Writes "query error: <message>.\n" into pszText of nSize bytes (at most
    // kQueryErrorSize are used); a message too long for them is cut.
    static void FormatError(const char* pszMessage, char* pszText, std::size_t nSize);

    // The name buffer, writable: a hit upper-cases it in place.
    char* GetName() { return m_szName; }
    const char* GetName() const { return m_szName; }
    int8_t GetTableIndex() const { return m_nTableIndex; }

private:
    char m_szName[kQueryNameSize];
    int8_t m_nTableIndex;
};
