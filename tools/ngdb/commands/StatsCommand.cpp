// ngdb stats: figures about a database (names, records, the tree, file sizes, answer lengths), in text or JSON.
#include "tools/ngdb/commands/Command.h"

#include "base/Cp1252.h"
#include "engine/IndexFormat.h"
#include "tools/ngdb/builder/LiveFolder.h"
#include "tools/ngdb/builder/TableImage.h"
#include "tools/ngdb/inspect/DbChecker.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace
{
// What stats prints: the checker's figures and the files' sizes, with the figures derived from them.
struct StatsFigures
{
    // Kept as the user gave it, so it need not be valid UTF-8; StatsJson has to allow for that.
    std::string m_strFolder;
    // Filled by CheckDatabase; the methods below derive their figures from it at each call and
    // store nothing.
    DatabaseStats m_stats;
    // Sizes of the three table files in bytes, as they were read.
    std::size_t m_nTre = 0;
    std::size_t m_nCor = 0;
    std::size_t m_nExt = 0;
    std::size_t m_nProblems = 0;

    // Names and variants each take a key slot in the tree, so their sum is the number of slots
    // used.
    int64_t Keys() const { return m_stats.m_nNames + m_stats.m_nVariants; }
    int64_t Bytes() const { return static_cast<int64_t>(m_nTre + m_nCor + m_nExt); }
    double Fill() const
    {
        // The share of key slots in use, from 0 to 1: with 10 nodes, 60 of 10 * kMaxNodeKeys slots
        // would give 6.0 / kMaxNodeKeys. A tree without nodes gives 0 instead of a division by
        // zero.
        return m_stats.m_nNodes > 0
                   ? static_cast<double>(Keys()) / static_cast<double>(m_stats.m_nNodes * kMaxNodeKeys)
                   : 0.0;
    }
    double BytesPerName() const
    {
        // All three files are divided among the names alone, without the variants: 5000 bytes and
        // 200 names give 25.0. No names give 0.
        return m_stats.m_nNames > 0 ? static_cast<double>(Bytes()) / static_cast<double>(m_stats.m_nNames)
                                    : 0.0;
    }
    std::string LongestKey() const
    {
        // The statistics hold database text in code page 1252, while both outputs are UTF-8.
        return Cp1252ToUtf8(m_stats.m_strLongestKey.data(), m_stats.m_strLongestKey.size());
    }
    std::string LongestAnswerName() const
    {
        return Cp1252ToUtf8(m_stats.m_strLongestAnswerName.data(), m_stats.m_strLongestAnswerName.size());
    }
};

std::string Fixed(double dValue, int nDecimals)
{
    // snprintf never writes past the buffer and cuts a longer result, so the string is always
    // terminated. Fixed(12.345, 1) gives "12.3".
    char szValue[64];
    std::snprintf(szValue, sizeof(szValue), "%.*f", nDecimals, dValue);
    return szValue;
}

// The answer length classes' names: "0-80", ..., "5000-".
std::vector<std::string> LengthClassNames()
{
    std::vector<std::string> vecClasses;
    for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
    {
        // Each class starts one above the upper bound of the class before it: after "0-80" comes a
        // class from 81. The first has no class before it and starts at 0.
        const std::size_t nLow = i == 0 ? 0 : kAnswerLengthClasses[i - 1] + 1;
        // The last class is open, so it prints no upper bound, and the loop never reads the bound
        // at the last index.
        vecClasses.push_back(i + 1 < kAnswerLengthClassCount
                                 ? std::to_string(nLow) + "-" + std::to_string(kAnswerLengthClasses[i])
                                 : std::to_string(nLow) + "-");
    }
    return vecClasses;
}

// Builds one object with a fixed set of keys. An ordered_json keeps the order in which keys are
// put in, so the output follows the list below and not the alphabet.
std::string StatsJson(const StatsFigures& figures)
{
    const DatabaseStats& stats = figures.m_stats;
    const std::vector<std::string> vecClasses = LengthClassNames();
    // Made an object at once, so that it would print as {} and not as null if no class were added.
    nlohmann::ordered_json lengths = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
        lengths[vecClasses[i]] = stats.m_anAnswerLengths[i];
    // nlohmann makes an object of a braced list when each element is a pair that starts with a
    // string. An element of another shape would turn the whole list into an array.
    nlohmann::ordered_json object = {
        {"folder", figures.m_strFolder},
        {"names", stats.m_nNames},
        {"variants", stats.m_nVariants},
        {"records", stats.m_nRecords},
        {"names_with_several_records", stats.m_nNamesWithSeveralRecords},
        {"tree_height", stats.m_nHeight},
        {"tree_nodes", stats.m_nNodes},
        {"key_slots", stats.m_nNodes * kMaxNodeKeys},
        {"key_slots_used", figures.Keys()},
        {"fill", figures.Fill()},
        {"files",
         {{"nmean.tre", figures.m_nTre}, {"nmean.cor", figures.m_nCor}, {"nmean.ext", figures.m_nExt}}},
        {"bytes", figures.Bytes()},
        {"bytes_per_name", figures.BytesPerName()},
        {"longest_key", figures.LongestKey()},
        {"longest_key_length", stats.m_strLongestKey.size()},
        {"longest_answer_name", figures.LongestAnswerName()},
        {"longest_answer_length", stats.m_nLongestAnswer},
        {"answers_over_limit", stats.m_nAnswersOverLimit},
        {"answer_lengths", lengths},
        {"problems", figures.m_nProblems},
    };
    // Indented by two, with non-ASCII text left as UTF-8. The default error handler throws on
    // bytes that are not UTF-8, which a folder's path may hold; "replace" writes U+FFFD for them
    // instead.
    return object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// Every label is padded to 28 characters, the width of "names with several records: ", so that the
// values stand in one column. A longer label would need all of them widened.
std::string StatsText(const StatsFigures& figures)
{
    const DatabaseStats& stats = figures.m_stats;
    std::string strOut;
    strOut += "folder:                     " + figures.m_strFolder + "\n";
    strOut += "names:                      " + std::to_string(stats.m_nNames) + "\n";
    strOut += "variants:                   " + std::to_string(stats.m_nVariants) + "\n";
    strOut += "records:                    " + std::to_string(stats.m_nRecords) + "\n";
    strOut += "names with several records: " + std::to_string(stats.m_nNamesWithSeveralRecords) + "\n";
    strOut += "tree height:                " + std::to_string(stats.m_nHeight) + "\n";
    strOut += "tree nodes:                 " + std::to_string(stats.m_nNodes) + "\n";
    // Fill() is a fraction, shown here as a percentage with one decimal: 0.6543 prints as 65.4%.
    // The JSON carries the fraction unrounded.
    strOut += "key slots used:             " + std::to_string(figures.Keys()) + " of " +
              std::to_string(stats.m_nNodes * kMaxNodeKeys) + " (" + Fixed(figures.Fill() * 100.0, 1) +
              "%)\n";
    strOut += "nmean.tre:                  " + std::to_string(figures.m_nTre) + " bytes\n";
    strOut += "nmean.cor:                  " + std::to_string(figures.m_nCor) + " bytes\n";
    strOut += "nmean.ext:                  " + std::to_string(figures.m_nExt) + " bytes\n";
    strOut += "bytes per name:             " + Fixed(figures.BytesPerName(), 1) + "\n";
    // The length is taken from the text in code page 1252, where a character is one byte. The
    // UTF-8 string printed before it can be longer: "é" counts as 1 here but is 2 bytes there.
    strOut += "longest key:                " + figures.LongestKey() + " (" +
              std::to_string(stats.m_strLongestKey.size()) + " characters)\n";
    strOut += "longest answer:             " + figures.LongestAnswerName() + " (" +
              std::to_string(stats.m_nLongestAnswer) + " characters)\n";
    strOut += "answers over 4999:          " + std::to_string(stats.m_nAnswersOverLimit) + "\n";
    strOut += "answer lengths:\n";
    const std::vector<std::string> vecClasses = LengthClassNames();
    for (std::size_t i = 0; i < kAnswerLengthClassCount; ++i)
    {
        std::string strClass = "  " + vecClasses[i] + ":";
        // Pads to 14 characters, but by at least one blank: "  0-80:" has 7 and gets 7 more, while
        // a label of 14 or more still stays apart from its figure.
        strClass.resize(std::max<std::size_t>(strClass.size() + 1, 14), ' ');
        strOut += strClass + std::to_string(stats.m_anAnswerLengths[i]) + "\n";
    }
    // The text mentions problems when there are some; the JSON has the key in every case, with 0
    // for none.
    if (figures.m_nProblems > 0)
        strOut +=
            "problems:                   " + std::to_string(figures.m_nProblems) + " (see ngdb check)\n";
    return strOut;
}

class CStatsCommand final : public CNgdbCommand
{
public:
    void Declare(CLI::App& app) override
    {
        app.description("figures about a database\n"
                        "Figures about the database in DIR: names, records, names with several records,\n"
                        "the tree's height, nodes and key slots used, file sizes and bytes per name, the\n"
                        "longest key and answer, answers over the viewer's 4,999 characters, and how\n"
                        "many answers fall into each length class.");
        app.add_option("DIR", m_vecFolders, "the database folder")->option_text("DIR");
        AddFormatOption(app, m_strFormat, false, "text (default) or json");
        app.footer("Exit status: 0 done; 1 the database has problems (see ngdb check); 2 files that\n"
                   "cannot be read.");
    }

    // Reads the three tables, lets the checker gather the figures in the same pass that looks for
    // problems, and prints them even when problems were found. The exit status then tells the two
    // outcomes apart.
    int Run(const CommandStreams& streams) override
    {
        // Has to come first: m_vecFolders[0] is read below without another check.
        if (!OneFolder(m_vecFolders, "stats", streams.m_pErr))
            return kExitTrouble;
        // These own the bytes that the spans given to CheckDatabase look into, so they must live
        // until it returns.
        TableFile tre;
        TableFile cor;
        TableFile ext;
        std::string strReason;
        // The three files refer to each other, so they have to come from the same build; files of
        // different builds would be reported as damage.
        if (!ReadTablesOfOneBuild(m_vecFolders[0], tre, cor, ext, strReason))
            return UnreadableBuild(streams.m_pErr, strReason);
        StatsFigures figures;
        figures.m_strFolder = m_vecFolders[0];
        std::vector<std::string> vecProblems;
        // The problems' texts are only counted here; ngdb check is the command that shows them.
        CheckDatabase(tre.Span(), cor.Span(), ext.Span(), vecProblems, &figures.m_stats);
        figures.m_nTre = tre.m_nSize;
        figures.m_nCor = cor.m_nSize;
        figures.m_nExt = ext.m_nSize;
        figures.m_nProblems = vecProblems.size();
        Write(streams.m_pOut,
              FormatNamed(m_strFormat) == OutputFormat::Json ? StatsJson(figures) : StatsText(figures));
        return ProblemsStatus(vecProblems);
    }

private:
    std::vector<std::string> m_vecFolders;
    std::string m_strFormat;
};
}  // namespace

std::unique_ptr<CNgdbCommand> MakeStatsCommand()
{
    return std::make_unique<CStatsCommand>();
}
