// ParseExchangeFormat: the names of the formats on the command line.
#include "tools/ngdb/formats/ExchangeFormat.h"

// Looks strName up in a small fixed table, and writes format only on a match, so after false it
// keeps the caller's value.
bool ParseExchangeFormat(const std::string& strName, ExchangeFormat& format)
{
    static const struct
    {
        const char* m_pszName;
        ExchangeFormat m_format;
    } s_aFormats[] = {{"stardict", ExchangeFormat::StarDict},
                      {"dictd", ExchangeFormat::Dictd},
                      {"tsv", ExchangeFormat::Tsv},
                      {"json", ExchangeFormat::Json}};
    for (const auto& entry : s_aFormats)
    {
        // Compares the characters, not the pointers, and exactly: "tsv" matches, "TSV" or "ts"
        // does not.
        if (strName == entry.m_pszName)
        {
            format = entry.m_format;
            return true;
        }
    }
    return false;
}
