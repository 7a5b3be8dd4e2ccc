// The JSON writer.
#include "tools/ngdb/formats/Json.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace
{
// Gathers the whole JSON array in memory: each Add appends one object, and Finish closes the array
// and hands it to the sink in one write, so it must come once, after the last Add.
class CJsonWriter : public CExportWriter
{
public:
    CJsonWriter() : m_strOut("["), m_nNames(0) {}

    void Add(const ExportEntry& entry) override
    {
        // Made an array explicitly, so that an entry without records gives [] and not null.
        nlohmann::ordered_json records = nlohmann::ordered_json::array();
        for (const EntryRecord& record : entry.m_vecRecords)
            records.push_back({{"name", record.m_strName}, {"fields", record.m_vecFields}});
        nlohmann::ordered_json object = {{"name", entry.m_strHeadword}, {"records", records}};
        if (!entry.m_vecVariants.empty())
            object["variants"] = entry.m_vecVariants;
        // The separator goes before each object, so no comma trails the last.
        m_strOut += m_nNames++ == 0 ? "\n" : ",\n";
        m_strOut += object.dump();
    }

    bool Finish(CExportSink& sink, std::string& strReason) override
    {
        // Without entries this leaves "[\n]\n", still a valid empty array.
        m_strOut += "\n]\n";
        return sink.WriteWhole(m_strOut, strReason);
    }

private:
    std::string m_strOut;
    std::size_t m_nNames;
};
}  // namespace

std::unique_ptr<CExportWriter> MakeJsonWriter()
{
    return std::make_unique<CJsonWriter>();
}
