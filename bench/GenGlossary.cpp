// ng_bench_gen: writes a deterministic synthetic glossary (surnames and explanations) and query lists for the benchmarks.
//
// Usage: ng_bench_gen COUNT OUTDIR
// Writes, for COUNT names:
//   OUTDIR/glossary.tsv   NAME<TAB>EXPLANATION, one line per name, in no order (the
//                         source of `ngdb build`, of SQLite's import and of `sort`)
//   OUTDIR/found.txt      1,000 names of the glossary, in random order
//   OUTDIR/missing.txt    1,000 names of the same make that are not in it
// The same COUNT always gives the same bytes: a fixed seed and our own generator.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
// splitmix64: small, fast, and the same on every platform.
class CRandom
{
public:
    explicit CRandom(uint64_t nSeed) : m_nState(nSeed) {}
    // Adding an odd constant modulo 2^64 takes the state through all 2^64 values before one comes
    // back; the unsigned wrap-around is relied on. The steps after it only scramble a copy, and
    // each can be undone, so different states give different results.
    uint64_t Next()
    {
        uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in 0..n-1 (n small: the bias is negligible).
    std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
    // Taking the table by reference lets the compiler deduce N, so a table can grow with no length
    // to update. An entry listed twice is drawn twice as often. Any change to a table's length or
    // order changes the output for every COUNT.
    template <std::size_t N>
    const char* Pick(const char* const (&apsz)[N])
    {
        return apsz[Below(N)];
    }

private:
    // The only state behind the output. Each draw advances it, so one draw more or less at any
    // point changes all that is generated after it.
    uint64_t m_nState;
};

// Name parts: real surname stems and the endings that make family names of them.
const char* const g_apszStems[] = {
    "Ash",   "Bab",   "Bain", "Bark",  "Barn", "Bart",  "Bax",   "Beck",  "Bell",  "Bent", "Birch", "Black",
    "Blak",  "Bol",   "Bond", "Bow",   "Brad", "Bram",  "Brook", "Brown", "Buck",  "Burr", "Cal",   "Camp",
    "Carr",  "Cart",  "Chad", "Chal",  "Clay", "Cliff", "Cob",   "Col",   "Cook",  "Corn", "Cres",  "Crof",
    "Cul",   "Dal",   "Dar",  "Daw",   "Dean", "Dell",  "Den",   "Dix",   "Dor",   "Drum", "Dun",   "Dur",
    "Earn",  "Ell",   "Elm",  "Fair",  "Fal",  "Farr",  "Fen",   "Ferr",  "Field", "Fin",  "Fitz",  "Flem",
    "Ford",  "Fox",   "Fros", "Gal",   "Gar",  "Gib",   "Gil",   "Glen",  "Good",  "Gor",  "Gran",  "Gray",
    "Green", "Grim",  "Hal",  "Ham",   "Han",  "Har",   "Haw",   "Hay",   "Hed",   "Hen",  "Her",   "Hick",
    "Hill",  "Hol",   "Hop",  "Horn",  "How",  "Hud",   "Hun",   "Ing",   "Jack",  "Jen",  "Kel",   "Ken",
    "Ker",   "Kin",   "Kirk", "Knox",  "Lam",  "Lan",   "Law",   "Lea",   "Lind",  "Lock", "Long",  "Low",
    "Lud",   "Mad",   "Mal",  "Man",   "Mar",  "Mat",   "Mer",   "Mil",   "Mor",   "Nash", "Nel",   "New",
    "Nor",   "Oak",   "Old",  "Orm",   "Osb",  "Pad",   "Pal",   "Par",   "Pem",   "Pen",  "Per",   "Pick",
    "Pol",   "Pond",  "Pot",  "Pres",  "Rad",  "Ram",   "Rand",  "Rath",  "Red",   "Ren",  "Rich",  "Rid",
    "Rob",   "Rock",  "Rod",  "Ros",   "Row",  "Rud",   "Rush",  "Sal",   "Sand",  "Sax",  "Scot",  "Shaw",
    "Shel",  "Sher",  "Sid",  "Sim",   "Slad", "Smith", "Sned",  "Sol",   "Spen",  "Stan", "Ster",  "Stock",
    "Ston",  "Strat", "Sut",  "Swin",  "Tal",  "Tan",   "Tay",   "Tem",   "Thorn", "Til",  "Tom",   "Tor",
    "Tow",   "Tre",   "Tur",  "Under", "Up",   "Val",   "Vaugh", "Wad",   "Wal",   "War",  "Wat",   "Web",
    "Wel",   "Wes",   "Whit", "Wil",   "Win",  "Wood",  "Wor",   "Wren",  "Wy",    "Yar",  "York",  "Abr",
    "Alb",   "Ald",   "Bor",  "Bran",  "Car",  "Cas",   "Dom",   "Esp",   "Fab",   "Ferr", "Gall",  "Giord",
    "Lomb",  "Marc",  "Mont", "Ross",  "Sant", "Vill",  "Kow",   "Nov",   "Pet",   "Sok",  "Vol",   "Wis",
    "Zel",   "Horv",  "Kov",  "Nag",   "Szab", "Toth",  "Bauer", "Hoff",  "Kraus", "Lang", "Schm",  "Schr",
    "Wein",  "Zimm",  "Berg", "Dahl",  "Lund", "Sved",  "Aal",   "Brou",  "Dijk"};
// The four empty entries among 24 leave one name in six without a middle part.
const char* const g_apszMiddles[] = {"",     "",     "",      "",     "a",    "e",   "i",     "o",
                                     "er",   "en",   "el",    "in",   "an",   "ing", "ley",   "brook",
                                     "wood", "more", "ridge", "well", "stan", "ham", "worth", "den"};
const char* const g_apszEndings[] = {
    "",      "",      "s",     "son",  "sen",  "er",   "man",     "mann",   "ley",   "ton",
    "ford",  "field", "wood",  "well", "by",   "ham",  "ington",  "ingham", "ard",   "ell",
    "ett",   "kin",   "kins",  "cock", "ski",  "ska",  "ov",      "ova",    "ovich", "enko",
    "escu",  "ez",    "es",    "ini",  "etti", "ardi", "ari",     "ino",    "ello",  "berg",
    "stein", "feld",  "ke",    "ik",   "ic",   "idis", "opoulos", "ian",    "yan",   "ersson",
    "sson",  "strom", "qvist", "ens",  "aert", "inck", "hurst",   "stead"};
// Twelve of the 24 entries are empty, so half the draws give no prefix. The space in "Van " and
// its like belongs to the entry, because the parts are joined with nothing between them; names can
// therefore hold a space or, from "O'", an apostrophe.
const char* const g_apszPrefixes[] = {"",     "",    "",    "",    "",    "",    "",    "",
                                      "",     "",    "",    "",    "Mc",  "Mac", "O'",  "Fitz",
                                      "Van ", "De ", "Di ", "Da ", "Le ", "La ", "St ", "Ap "};

// Explanation parts.
const char* const g_apszKinds[] = {"a topographic name for someone who lived",
                                   "a habitational name from a place",
                                   "an occupational name for",
                                   "a nickname for",
                                   "a patronymic from",
                                   "a status name for",
                                   "an ethnic name for someone from"};
// Completes the two kinds that end in "lived" and "place", so each entry has to read well after
// both: "someone who lived near a hill", "from a place near a hill".
const char* const g_apszPlaces[] = {"near a hill",       "by a brook",    "at a ford",   "by a wood",
                                    "near a spring",     "on a moor",     "in a valley", "by the marsh",
                                    "at the crossroads", "near a church", "by a heath",  "at a mill",
                                    "beside a lake",     "on a ridge",    "by the river"};
const char* const g_apszTrades[] = {"a smith",    "a miller",   "a weaver",   "a carter",   "a baker",
                                    "a thatcher", "a cooper",   "a tanner",   "a shepherd", "a fuller",
                                    "a mason",    "a chandler", "a fletcher", "a potter",   "a salter",
                                    "a turner",   "a tailor",   "a bailiff"};
// Used for any kind that no test in MakeExplanation recognises; of the present kinds that is the
// nickname.
const char* const g_apszTraits[] = {"a tall man",     "someone with red hair", "a cheerful person",
                                    "a swift runner", "a stout man",           "someone with dark hair",
                                    "a quiet person", "a strong man",          "a clever person",
                                    "a young man"};
const char* const g_apszLanguages[] = {
    "Old English",  "Middle English", "Old Norse", "Gaelic",       "Old French", "Middle High German",
    "Middle Dutch", "Welsh",          "Latin",     "Old Slavonic", "Italian",    "Spanish",
    "Hungarian",    "Greek"};
// Drawn independently of the language, so a word may be credited to a language it does not come
// from. One entry has a letter outside ASCII, so explanations, unlike names, are not pure ASCII.
const char* const g_apszWords[] = {"hyll",  "broc",  "ford",   "wudu",   "wella", "mor",  "dael",
                                   "mersc", "cros",  "cirice", "haeth",  "mylen", "lacu", "hrycg",
                                   "ea",    "smiþ",  "webba",  "bakere", "brun",  "read", "lang",
                                   "stark", "lytel", "gode",   "hwit",   "grene", "holt"};
// Serves twice in MakeExplanation: as the origin in an ethnic name and as the place of the first
// record.
const char* const g_apszRegions[] = {
    "Yorkshire",  "Lancashire", "Devon",        "Kent",     "Norfolk",  "Cornwall", "Somerset", "Durham",
    "Cumberland", "Essex",      "Sussex",       "Ayrshire", "Fife",     "Galway",   "Cork",     "Ulster",
    "Glamorgan",  "Bavaria",    "Saxony",       "Holland",  "Flanders", "Normandy", "Tuscany",  "Castile",
    "Bohemia",    "Silesia",    "Transylvania", "Jutland",  "Uppland"};

// Joins prefix, stem, middle and ending, and draws all four again when the length does not fit.
// "Mc" + "Bell" + "" + "son" gives "McBellson", 9 characters, and passes; "Fitz" + "Strat" +
// "worth" + "opoulos" has 21 and is dropped; "Wy" with three empty parts has 2 and is dropped too.
// A name may come back more than once: main removes the duplicates.
std::string MakeName(CRandom& random)
{
    for (;;)
    {
        // One statement for each part fixes the order of the four draws; within a single
        // expression the compiler could choose it.
        std::string strName = random.Pick(g_apszPrefixes);
        strName += random.Pick(g_apszStems);
        strName += random.Pick(g_apszMiddles);
        strName += random.Pick(g_apszEndings);
        // The viewer's name box takes at most 19 characters.
        if (strName.size() >= 3 && strName.size() <= 19)
            return strName;
    }
}

// Builds one sentence: a kind, a detail that suits it, then a language, a word, a region and a
// year.
std::string MakeExplanation(CRandom& random)
{
    std::string strText = random.Pick(g_apszKinds);
    strText += ' ';
    const std::string strKind = strText;
    // The branch is chosen by words inside the kind's text, not by its index. Rewording a kind, or
    // adding one, can send it to the wrong branch or to the traits at the end, so change the table
    // and these tests together.
    if (strKind.find("lived") != std::string::npos || strKind.find("place") != std::string::npos)
        strText += random.Pick(g_apszPlaces);
    else if (strKind.find("occupational") != std::string::npos || strKind.find("status") != std::string::npos)
        strText += random.Pick(g_apszTrades);
    else if (strKind.find("ethnic") != std::string::npos)
        strText += random.Pick(g_apszRegions);
    else if (strKind.find("patronymic") != std::string::npos)
        strText += std::string("the personal name ") + random.Pick(g_apszStems) + random.Pick(g_apszEndings);
    else
        strText += random.Pick(g_apszTraits);
    strText += ", from the ";
    strText += random.Pick(g_apszLanguages);
    strText += " word '";
    strText += random.Pick(g_apszWords);
    strText += "'; first recorded in ";
    strText += random.Pick(g_apszRegions);
    strText += " in ";
    // Below(800) gives 0 to 799, so the years run from 1100 to 1899.
    strText += std::to_string(1100 + random.Below(800));
    return strText;
}

// Works on its own copy, so the caller keeps the name in its original case for the output. Only a
// to z change, whatever the locale; that is enough here because the name parts are pure ASCII.
std::string UpperCase(std::string strText)
{
    for (char& ch : strText)
    {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
    return strText;
}

// Returns false if the file cannot be opened or closed. An empty list gives an empty file.
bool WriteLines(const std::string& strPath, const std::vector<std::string>& vecLines)
{
    // Binary mode keeps each line end a single '\n' on platforms that would otherwise translate
    // it.
    std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    for (const std::string& strLine : vecLines)
    {
        std::fwrite(strLine.data(), 1, strLine.size(), pFile);
        std::fputc('\n', pFile);
    }
    // Buffered bytes may reach the file only now, so a full disk can first show here.
    return std::fclose(pFile) == 0;
}
}  // namespace

// One generator serves the names, then the explanations, then the queries, so the order of these
// stages is part of the output. The exit status is 2 for wrong usage and 1 for a failure.
int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: ng_bench_gen COUNT OUTDIR\n");
        return 2;
    }
    const std::size_t nCount = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
    const std::string strDir = argv[2];
    constexpr std::size_t kQueryCount = 1000;

    // COUNT is part of the seed, so each size starts its own sequence: a small glossary is not
    // meant to be the first lines of a larger one.
    CRandom random(0x4E616D6573ull + nCount);
    std::unordered_set<std::string> setKeys;  // upper case: the engine's keys ignore case
    // Room for the missing names too, which go into the same set later.
    setKeys.reserve(nCount + kQueryCount);
    std::vector<std::string> vecNames;
    vecNames.reserve(nCount);
    std::size_t nTries = 0;
    while (vecNames.size() < nCount)
    {
        // The tables can form only a limited number of names, so without this limit too large a
        // COUNT would loop for ever. For 1,000 names it allows 150,000 tries.
        if (++nTries > nCount * 50 + 100000)
        {
            std::fprintf(stderr, "ng_bench_gen: cannot make %zu different names\n", nCount);
            return 1;
        }
        std::string strName = MakeName(random);
        // The insertion fails if the key is already there, so names that differ only in case count
        // as one and the first drawn stays. "Fitz" + "Ham" gives "FitzHam", the stem "Fitz" +
        // "ham" gives "Fitzham", and both have the key "FITZHAM".
        if (setKeys.insert(UpperCase(strName)).second)
            vecNames.push_back(std::move(strName));
    }

    // Opened only once all the names exist, so a COUNT that cannot be met leaves an earlier
    // glossary untouched. The folder must already exist, as fopen does not create it.
    std::FILE* pSource = std::fopen((strDir + "/glossary.tsv").c_str(), "wb");
    if (pSource == nullptr)
    {
        std::fprintf(stderr, "ng_bench_gen: cannot write %s/glossary.tsv\n", strDir.c_str());
        return 1;
    }
    for (const std::string& strName : vecNames)
    {
        // No part holds a tab or a line break, so the fields need no escaping.
        const std::string strLine = strName + "\t" + MakeExplanation(random) + "\n";
        std::fwrite(strLine.data(), 1, strLine.size(), pSource);
    }
    if (std::fclose(pSource) != 0)
        return 1;

    // Queries: names of the glossary, and names of the same make that it lacks.
    std::vector<std::string> vecFound;
    // Names are drawn with replacement: one may appear twice in the list, and some must when COUNT
    // is below 1,000.
    for (std::size_t i = 0; i < kQueryCount; ++i)
        vecFound.push_back(vecNames[random.Below(vecNames.size())]);
    // setKeys still holds every glossary name, so a key that goes in now is in neither the
    // glossary nor this list so far. ng_bench depends on that: it exits if a name listed as
    // missing turns up in the index.
    std::vector<std::string> vecMissing;
    while (vecMissing.size() < kQueryCount)
    {
        std::string strName = MakeName(random);
        if (setKeys.insert(UpperCase(strName)).second)
            vecMissing.push_back(std::move(strName));
    }
    // If found.txt fails, missing.txt is not attempted; the finished glossary.tsv stays in either
    // case.
    if (!WriteLines(strDir + "/found.txt", vecFound) || !WriteLines(strDir + "/missing.txt", vecMissing))
    {
        std::fprintf(stderr, "ng_bench_gen: cannot write the query lists in %s\n", strDir.c_str());
        return 1;
    }
    return 0;
}
