// Names database engine: CQuery, the name to look up and the table to search.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t kQueryNameSize = 256;  // up to 255 characters and a NUL
constexpr const char* kNameTooLongError = "last name is too long";

class CQuery
{
public:
    // Starts with an empty name and table 0 (no table); SetName and SetTableIndex complete it.
    CQuery();
    ~CQuery();

    // Stores a name of up to 255 characters and returns 0. A longer text is refused:
    // ReportError("last name is too long") is shown, its result returned, and the
    // previous name kept.
    int SetName(const char* pszText);
    void SetTableIndex(int8_t nTableIndex);

    // Shows "query error: <message>.\n" in an OK message box (the application
    // message box adds the icon) and returns the answer. A message too long for the
    // 256-byte buffer is cut.
    int ReportError(const char* pszMessage);

    // The name buffer, writable: a hit upper-cases it in place.
    char* GetName() { return m_szName; }
    const char* GetName() const { return m_szName; }
    int8_t GetTableIndex() const { return m_nTableIndex; }

private:
    char m_szName[kQueryNameSize];
    int8_t m_nTableIndex;
};
