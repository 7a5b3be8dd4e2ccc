// The lookup's output formats: text (the viewer's answer on one line), TSV and JSON lines.
#include "tools/ngdb/lookup/LookupOutput.h"

#include "base/MessageText.h"

#include "base/Cp1252.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace
{
std::string Utf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// Appends a JSON string: a printable ASCII string without quote or backslash as it
// is, between quotes; any other (escapes, UTF-8, bytes that are not UTF-8) as the JSON
// library writes it. Most names and answers are plain, and the library builds a writer
// for each value it writes: writing the plain ones directly keeps a lookup's JSON
// lines near its text lines in speed, byte for byte the library's output still.
void AppendJsonString(std::string& strOut, const std::string& strValue)
{
    const bool bPlain = std::all_of(strValue.begin(), strValue.end(),
                                    [](char c)
                                    {
                                        const unsigned char by = static_cast<unsigned char>(c);
                                        return by >= 0x20 && by < 0x7F && c != '"' && c != '\\';
                                    });
    if (!bPlain)
    {
        strOut += nlohmann::json(strValue).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    strOut += '"';
    strOut += strValue;
    strOut += '"';
}

// One JSON object on a line, written member by member as the library's compact form
// writes it ({"key":value,...}); the keys are the program's own plain ASCII.
class CJsonObjectWriter
{
public:
    explicit CJsonObjectWriter(std::string& strOut) : m_strOut(strOut) { m_strOut += '{'; }
    void End() { m_strOut += '}'; }

    void String(const char* pszKey, const std::string& strValue)
    {
        Key(pszKey);
        AppendJsonString(m_strOut, strValue);
    }
    void Bool(const char* pszKey, bool bValue)
    {
        Key(pszKey);
        m_strOut += bValue ? "true" : "false";
    }
    void Null(const char* pszKey)
    {
        Key(pszKey);
        m_strOut += "null";
    }
    void Integer(const char* pszKey, int64_t nValue)
    {
        Key(pszKey);
        m_strOut += std::to_string(nValue);
    }
    // An array of strings, each made by fnString from an item of the range.
    template <typename Range, typename Function>
    void Strings(const char* pszKey, const Range& range, Function fnString)
    {
        Key(pszKey);
        m_strOut += '[';
        bool bFirst = true;
        for (const auto& item : range)
        {
            if (!bFirst)
                m_strOut += ',';
            bFirst = false;
            AppendJsonString(m_strOut, fnString(item));
        }
        m_strOut += ']';
    }
    // The member's key; its value follows, written by the caller.
    void Key(const char* pszKey)
    {
        if (m_bMembers)
            m_strOut += ',';
        m_bMembers = true;
        m_strOut += '"';
        m_strOut += pszKey;
        m_strOut += "\":";
    }

private:
    std::string& m_strOut;
    bool m_bMembers = false;
};

std::string NearList(const std::vector<NearMiss>& vecNear, const char* pszSeparator)
{
    std::string strList;
    for (const NearMiss& miss : vecNear)
    {
        if (!strList.empty())
            strList += pszSeparator;
        strList += Utf8(miss.m_strName);
    }
    return strList;
}
}  // namespace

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
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                {
                    // Other control bytes as \xHH, so that no field holds a byte a reader may stop at.
                    static const char s_szDigits[] = "0123456789ABCDEF";
                    strOut += "\\x";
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
            strErr += EscapeForMessage(result.m_strTyped) + ": damaged: " + strDamage + "\n";
    }
    switch (format)
    {
        case OutputFormat::Text:
            if (!result.m_bFound)
            {
                strErr += EscapeForMessage(result.m_strTyped) + ": " + result.m_strProblem + "\n";
                if (result.m_bNearAsked && !result.m_vecNear.empty())
                    strErr += EscapeForMessage(result.m_strTyped) +
                              ": near: " + NearList(result.m_vecNear, ", ") + "\n";
                return;
            }
            strOut += AnswerLine(result.m_answer.m_strAnswer, bRaw);
            strOut += '\n';
            for (const LookupRecord& record : result.m_answer.m_vecRecords)
            {
                strOut += "record " + std::to_string(record.m_nRecord) + ": " +
                          Shown(record.m_strRecordText) + "\n";
                for (std::size_t i = 0; i < record.m_vecFields.size(); ++i)
                    strOut += "  field " + std::to_string(i + 1) + ": " + Shown(record.m_vecFields[i]) + "\n";
            }
            return;
        case OutputFormat::Tsv:
            strOut += EscapeTsv(bRaw ? Utf8(result.m_strTyped) : result.m_strTyped);
            strOut += result.m_bFound ? "\tfound\t" : "\tmissing\t";
            if (result.m_bFound)
                strOut += EscapeTsv(AnswerLine(result.m_answer.m_strAnswer, false));
            if (result.m_bNearAsked)
                strOut += "\t" + EscapeTsv(NearList(result.m_vecNear, ","));
            strOut += '\n';
            if (!result.m_bFound)
                strErr += EscapeForMessage(result.m_strTyped) + ": " + result.m_strProblem + "\n";
            return;
        case OutputFormat::Json:
        {
            CJsonObjectWriter object(strOut);
            // With --raw the typed name is code page 1252 bytes; JSON holds UTF-8.
            object.String("name", bRaw ? Utf8(result.m_strTyped) : result.m_strTyped);
            object.Bool("found", result.m_bFound);
            if (result.m_bFound)
            {
                object.String("stored", Utf8(result.m_strStored));
                object.String("answer", AnswerLine(result.m_answer.m_strAnswer, false));
            }
            else
            {
                object.Null("stored");
                object.Null("answer");
                object.String("problem", result.m_strProblem);
            }
            if (bAll && result.m_bFound)
            {
                object.Key("records");
                strOut += '[';
                for (std::size_t i = 0; i < result.m_answer.m_vecRecords.size(); ++i)
                {
                    const LookupRecord& record = result.m_answer.m_vecRecords[i];
                    if (i > 0)
                        strOut += ',';
                    CJsonObjectWriter member(strOut);
                    member.Integer("record", record.m_nRecord);
                    member.String("text", Utf8(record.m_strRecordText));
                    member.Strings("fields", record.m_vecFields, Utf8);
                    member.End();
                }
                strOut += ']';
            }
            const auto Same = [](const std::string& str) -> const std::string& { return str; };
            if (!result.m_answer.m_vecDamage.empty())
                object.Strings("damage", result.m_answer.m_vecDamage, Same);
            if (result.m_bNearAsked)
            {
                object.Strings("near", result.m_vecNear,
                               [](const NearMiss& miss) { return Utf8(miss.m_strName); });
                // Why each was suggested, in the same order: a member of its own, so that
                // readers of "near" read it as before.
                object.Strings("near_reasons", result.m_vecNear,
                               [](const NearMiss& miss)
                               { return std::string(NearReasonText(miss.m_reason)); });
            }
            object.End();
            strOut += '\n';
            return;
        }
    }
}
