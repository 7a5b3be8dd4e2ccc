// The lookup's output formats: text (the viewer's answer on one line), TSV and JSON lines.
#include "tools/ngdb/LookupOutput.h"

#include "base/Cp1252.h"

#include <nlohmann/json.hpp>

namespace
{
// Turns one looked-up name into the bytes the lookup prints, as plain text, a tab-separated row or
// a JSON object. FormatResult picks the layout and appends to two strings of the caller, one for
// results and one for messages, so several results can gather there. Stored text is code page 1252
// and becomes UTF-8 on the way out, except in text output with bRaw. An answer goes through
// AnswerLine first, which settles its line ends, and for TSV then through EscapeTsv, which hides
// the line feeds that remain.
std::string Utf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

std::string NearList(const std::vector<NearMiss>& vecNear, const char* pszSeparator)
{
    std::string strList;
    for (const NearMiss& miss : vecNear)
    {
        // The separator goes in front of a name once the list holds something, so none trails: two
        // names with ", " give "A, B", and no names give an empty string.
        if (!strList.empty())
            strList += pszSeparator;
        strList += Utf8(miss.m_strName);
    }
    return strList;
}
}  // namespace

// The match is exact and case-sensitive. On false, format keeps the value the caller gave it.
bool ParseOutputFormat(const std::string& strName, OutputFormat& format)
{
    if (strName == "text")
        format = OutputFormat::Text;
    else if (strName == "tsv")
        format = OutputFormat::Tsv;
    else if (strName == "json")
        format = OutputFormat::Json;
    else
        return false;
    return true;
}

std::string AnswerLine(const std::string& strAnswer, bool bRaw)
{
    if (bRaw)
        return strAnswer;
    std::string strLine;
    strLine.reserve(strAnswer.size());
    for (std::size_t i = 0; i < strAnswer.size(); ++i)
    {
        // Only a CR directly before an LF is dropped; a lone CR inside the text stays.
        // "A\r\nB\r\n" becomes "A\nB\n" here, and the loop below cuts it to "A\nB".
        if (strAnswer[i] == '\r' && i + 1 < strAnswer.size() && strAnswer[i + 1] == '\n')
            continue;  // CR LF becomes LF
        strLine += strAnswer[i];
    }
    while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r'))
        strLine.pop_back();
    return Utf8(strLine);
}

std::string EscapeTsv(const std::string& strText)
{
    std::string strOut;
    strOut.reserve(strText.size());
    for (char c : strText)
    {
        switch (c)
        {
            // The escape character is itself escaped, so a stored backslash followed by the letter
            // t cannot be read back as a tab.
            case '\\':
                strOut += "\\\\";
                break;
            case '\t':
                strOut += "\\t";
                break;
            case '\n':
                strOut += "\\n";
                break;
            case '\r':
                strOut += "\\r";
                break;
            case '\0':
                strOut += "\\0";
                break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative
                // there, count as below 0x20 and break up every UTF-8 sequence.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                {
                    // Other control bytes as \xHH, so that no field holds a byte a reader may stop at.
                    static const char s_szDigits[] = "0123456789ABCDEF";
                    strOut += "\\x";
                    // High half first, then low half: 0x1B gives 1 and B, written \x1B.
                    strOut += s_szDigits[static_cast<unsigned char>(c) >> 4];
                    strOut += s_szDigits[static_cast<unsigned char>(c) & 0x0F];
                }
                else
                    strOut += c;
        }
    }
    return strOut;
}

void FormatResult(const LookupResult& result, OutputFormat format, bool bRaw, bool bAll, std::string& strOut,
                  std::string& strErr)
{
    auto Shown = [bRaw](const std::string& strCp1252) { return bRaw ? strCp1252 : Utf8(strCp1252); };
    // Damage the engine read on the way tells a damaged database from a missing name.
    if (format != OutputFormat::Json)
    {
        for (const std::string& strDamage : result.m_answer.m_vecDamage)
            strErr += result.m_strTyped + ": damaged: " + strDamage + "\n";
    }
    switch (format)
    {
        case OutputFormat::Text:
            // In text a miss adds nothing to strOut; the reason and any suggestions go to strErr
            // alone.
            if (!result.m_bFound)
            {
                strErr += result.m_strTyped + ": " + result.m_strProblem + "\n";
                if (result.m_bNearAsked && !result.m_vecNear.empty())
                    strErr += result.m_strTyped + ": near: " + NearList(result.m_vecNear, ", ") + "\n";
                return;
            }
            strOut += AnswerLine(result.m_answer.m_strAnswer, bRaw);
            strOut += '\n';
            // bAll plays no part here: whatever records the answer carries are printed, with
            // fields numbered from 1.
            for (const LookupRecord& record : result.m_answer.m_vecRecords)
            {
                strOut += "record " + std::to_string(record.m_nRecord) + ": " +
                          Shown(record.m_strRecordText) + "\n";
                for (std::size_t i = 0; i < record.m_vecFields.size(); ++i)
                    strOut += "  field " + std::to_string(i + 1) + ": " + Shown(record.m_vecFields[i]) + "\n";
            }
            return;
        case OutputFormat::Tsv:
            // A TSV row is UTF-8 even with bRaw, so the typed bytes are converted here and
            // AnswerLine below is called with false.
            strOut += EscapeTsv(bRaw ? Utf8(result.m_strTyped) : result.m_strTyped);
            // Both words bring their closing tab, so a miss still has its third column, left
            // empty.
            strOut += result.m_bFound ? "\tfound\t" : "\tmissing\t";
            if (result.m_bFound)
                strOut += EscapeTsv(AnswerLine(result.m_answer.m_strAnswer, false));
            // The column depends on the request and not on the outcome: it is there, perhaps
            // empty, whenever suggestions were asked for, which keeps the column count equal from
            // row to row.
            if (result.m_bNearAsked)
                strOut += "\t" + EscapeTsv(NearList(result.m_vecNear, ","));
            strOut += '\n';
            if (!result.m_bFound)
                strErr += result.m_strTyped + ": " + result.m_strProblem + "\n";
            return;
        case OutputFormat::Json:
        {
            // The ordered variant writes keys in the order they are added here; the plain json
            // type would sort them by name.
            nlohmann::ordered_json object;
            // With --raw the typed name is code page 1252 bytes; JSON holds UTF-8.
            object["name"] = bRaw ? Utf8(result.m_strTyped) : result.m_strTyped;
            object["found"] = result.m_bFound;
            if (result.m_bFound)
            {
                object["stored"] = Utf8(result.m_strStored);
                object["answer"] = AnswerLine(result.m_answer.m_strAnswer, false);
            }
            else
            {
                // Explicit nulls give a miss the same "stored" and "answer" keys as a hit, so a
                // reader need not test whether they exist.
                object["stored"] = nullptr;
                object["answer"] = nullptr;
                object["problem"] = result.m_strProblem;
            }
            if (bAll && result.m_bFound)
            {
                nlohmann::ordered_json records = nlohmann::ordered_json::array();
                for (const LookupRecord& record : result.m_answer.m_vecRecords)
                {
                    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
                    for (const std::string& strField : record.m_vecFields)
                        fields.push_back(Utf8(strField));
                    // A braced list whose items are all pairs starting with a string becomes a
                    // JSON object, not an array of arrays.
                    records.push_back({{"record", record.m_nRecord},
                                       {"text", Utf8(record.m_strRecordText)},
                                       {"fields", fields}});
                }
                object["records"] = records;
            }
            if (!result.m_answer.m_vecDamage.empty())
                object["damage"] = result.m_answer.m_vecDamage;
            if (result.m_bNearAsked)
            {
                nlohmann::ordered_json jsonNear = nlohmann::ordered_json::array();
                for (const NearMiss& miss : result.m_vecNear)
                    jsonNear.push_back(Utf8(miss.m_strName));
                object["near"] = jsonNear;
            }
            // Indent -1 keeps the object on one line, and line feeds inside strings are escaped,
            // so one line is one result. The false leaves non-ASCII characters as UTF-8, and
            // replace puts U+FFFD for invalid bytes where dump would otherwise throw.
            strOut += object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
            strOut += '\n';
            return;
        }
    }
}
