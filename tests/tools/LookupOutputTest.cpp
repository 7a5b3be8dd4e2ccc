// Tests of ngdb lookup's JSON lines: the JSON library's own compact form, whatever the strings hold.
#include "tools/ngdb/lookup/LookupOutput.h"
#include "base/Cp1252.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace
{
std::string Utf8(const std::string& strCp1252)
{
    return Cp1252ToUtf8(strCp1252.data(), strCp1252.size());
}

// The line as the JSON library writes the same object (compact, invalid UTF-8 replaced).
std::string LibraryLine(const LookupResult& result, bool bRaw)
{
    nlohmann::ordered_json object;
    object["name"] = bRaw ? Utf8(result.m_strTyped) : result.m_strTyped;
    object["found"] = result.m_bFound;
    if (result.m_bFound)
    {
        object["stored"] = Utf8(result.m_strStored);
        object["answer"] = AnswerLine(result.m_answer.m_strAnswer, false);
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const LookupRecord& record : result.m_answer.m_vecRecords)
        {
            nlohmann::ordered_json fields = nlohmann::ordered_json::array();
            for (const std::string& strField : record.m_vecFields)
                fields.push_back(Utf8(strField));
            records.push_back(
                {{"record", record.m_nRecord}, {"text", Utf8(record.m_strRecordText)}, {"fields", fields}});
        }
        object["records"] = records;
    }
    else
    {
        object["stored"] = nullptr;
        object["answer"] = nullptr;
        object["problem"] = result.m_strProblem;
    }
    if (!result.m_answer.m_vecDamage.empty())
        object["damage"] = result.m_answer.m_vecDamage;
    if (result.m_bNearAsked)
    {
        nlohmann::ordered_json jsonNear = nlohmann::ordered_json::array();
        for (const NearMiss& miss : result.m_vecNear)
            jsonNear.push_back(Utf8(miss.m_strName));
        object["near"] = jsonNear;
        nlohmann::ordered_json jsonReasons = nlohmann::ordered_json::array();
        for (const NearMiss& miss : result.m_vecNear)
            jsonReasons.push_back(NearReasonText(miss.m_reason));
        object["near_reasons"] = jsonReasons;
    }
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}
}  // namespace

// Every string of a line holding each kind of byte in turn: plain text, quote,
// backslash, control bytes, DEL, UTF-8 and bytes that are not UTF-8 (as the typed
// name may be), the empty string; found with every record, and missed with damage
// and suggestions; with and without --raw.
TEST(LookupOutput, JsonLinesAreTheLibrarysCompactForm)
{
    const std::vector<std::string> vecValues = {"SMITH",
                                                "O\"BRIEN",
                                                "back\\slash",
                                                "tab\there",
                                                "line\nbreak",
                                                "\x01\x1F",
                                                "del\x7F",
                                                "M\xC3\x9CLLER",
                                                "\xFF\xFE",
                                                "",
                                                "a nickname, from the 'Old English'; 1302"};
    for (const std::string& strValue : vecValues)
    {
        for (const bool bRaw : {false, true})
        {
            LookupResult found;
            found.m_strTyped = strValue;
            found.m_bFound = true;
            found.m_strStored = strValue;
            found.m_answer.m_bFound = true;
            found.m_answer.m_strAnswer = "The name, " + strValue + " is thought\r\n";
            found.m_answer.m_vecRecords = {{7, strValue, {strValue, "plain"}}, {-1, "x", {}}};
            std::string strOut;
            std::string strErr;
            FormatResult(found, OutputFormat::Json, bRaw, true, strOut, strErr);
            EXPECT_EQ(strOut, LibraryLine(found, bRaw)) << "found: " << strValue;

            LookupResult missed;
            missed.m_strTyped = strValue;
            missed.m_strProblem = "Name not found. " + strValue;
            missed.m_answer.m_vecDamage = {strValue, "an index node"};
            missed.m_bNearAsked = true;
            missed.m_vecNear = {{strValue, NearReason::OneEdit}, {"SMYTHE", NearReason::SoundsAlikeDm}};
            strOut.clear();
            FormatResult(missed, OutputFormat::Json, bRaw, true, strOut, strErr);
            EXPECT_EQ(strOut, LibraryLine(missed, bRaw)) << "missed: " << strValue;
        }
    }
}
