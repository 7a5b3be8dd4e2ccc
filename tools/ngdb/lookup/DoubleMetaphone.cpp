// Double Metaphone, written from its published rules: each letter group's sound by its neighbours, two readings where a name has two.
#include "tools/ngdb/lookup/DoubleMetaphone.h"

#include <cstring>
#include <initializer_list>

namespace
{
constexpr std::size_t kMaxSounds = 4;

// One name being coded: its letters (and the blanks between words), the two
// codes so far, and where the coding stands.
class CMetaphoneCoder
{
public:
    explicit CMetaphoneCoder(const std::string& strLetters) : m_str(strLetters)
    {
        m_nLength = static_cast<int>(m_str.size());
        m_nLast = m_nLength - 1;
        m_bSlavoGermanic = Contains("W") || Contains("K") || Contains("CZ") || Contains("WITZ");
    }

    DoubleMetaphoneCode Code()
    {
        int n = 0;
        if (At(0, {"GN", "KN", "PN", "WR", "PS"}))
            n = 1;  // the first letter is silent
        if (Letter(0) == 'X')
        {
            Add("S");  // XAVIER: an X that begins a name sounds as Z, coded S
            n = 1;
        }
        while (n < m_nLength && (m_strPrimary.size() < kMaxSounds || m_strAlternate.size() < kMaxSounds))
            n = Step(n);
        if (m_strPrimary.size() > kMaxSounds)
            m_strPrimary.resize(kMaxSounds);
        if (m_strAlternate.size() > kMaxSounds)
            m_strAlternate.resize(kMaxSounds);
        return DoubleMetaphoneCode{m_strPrimary, m_strAlternate};
    }

private:
    char Letter(int n) const { return n >= 0 && n < m_nLength ? m_str[static_cast<std::size_t>(n)] : ' '; }
    bool IsVowel(int n) const
    {
        return n >= 0 && n < m_nLength && std::strchr("AEIOUY", Letter(n)) != nullptr;
    }
    bool Contains(const char* psz) const { return m_str.find(psz) != std::string::npos; }
    // True when one of the groups stands at n. The name reads as if blanks followed
    // it, so that a group may end with the end of the name ("IER "); none stands
    // before the start.
    bool At(int n, std::initializer_list<const char*> groups) const
    {
        if (n < 0)
            return false;
        for (const char* pszGroup : groups)
        {
            int i = 0;
            while (pszGroup[i] != '\0' && Letter(n + i) == pszGroup[i])
                ++i;
            if (pszGroup[i] == '\0')
                return true;
        }
        return false;
    }
    bool Germanic() const { return At(0, {"VAN ", "VON ", "SCH"}); }
    void Add(const char* pszBoth) { Add(pszBoth, pszBoth); }
    void Add(const char* pszPrimary, const char* pszAlternate)
    {
        m_strPrimary += pszPrimary;
        m_strAlternate += pszAlternate;
    }
    // The step over a letter that sounds alone and may be doubled.
    int Plain(int n, const char* pszSound)
    {
        Add(pszSound);
        return Letter(n + 1) == Letter(n) ? n + 2 : n + 1;
    }

    // Codes the group at n; returns where the next begins.
    int Step(int n)
    {
        switch (Letter(n))
        {
            case 'A':
            case 'E':
            case 'I':
            case 'O':
            case 'U':
            case 'Y':
                if (n == 0)
                    Add("A");  // only a vowel that begins the name is coded
                return n + 1;
            case 'B':
                return Plain(n, "P");
            case 'C':
                return StepC(n);
            case 'D':
                if (At(n, {"DG"}))
                {
                    if (At(n + 2, {"I", "E", "Y"}))
                    {
                        Add("J");  // EDGE
                        return n + 3;
                    }
                    Add("TK");  // EDGAR
                    return n + 2;
                }
                Add("T");
                return At(n, {"DT", "DD"}) ? n + 2 : n + 1;
            case 'F':
                return Plain(n, "F");
            case 'G':
                return StepG(n);
            case 'H':
                // Only between vowels, or before one at the start.
                if ((n == 0 || IsVowel(n - 1)) && IsVowel(n + 1))
                {
                    Add("H");
                    return n + 2;
                }
                return n + 1;
            case 'J':
                return StepJ(n);
            case 'K':
                return Plain(n, "K");
            case 'L':
                if (Letter(n + 1) == 'L')
                {
                    // Spanish LL: CABRILLO, GALLEGOS.
                    if ((n == m_nLength - 3 && At(n - 1, {"ILLO", "ILLA", "ALLE"})) ||
                        ((At(m_nLast - 1, {"AS", "OS"}) || At(m_nLast, {"A", "O"})) && At(n - 1, {"ALLE"})))
                    {
                        Add("L", "");
                        return n + 2;
                    }
                    Add("L");
                    return n + 2;
                }
                Add("L");
                return n + 1;
            case 'M':
                Add("M");
                // DUMB, THUMB: the B after it is silent.
                if ((At(n - 1, {"UMB"}) && (n + 1 == m_nLast || At(n + 2, {"ER"}))) || Letter(n + 1) == 'M')
                    return n + 2;
                return n + 1;
            case 'N':
                return Plain(n, "N");
            case 'P':
                if (Letter(n + 1) == 'H')
                {
                    Add("F");
                    return n + 2;
                }
                Add("P");
                return At(n + 1, {"P", "B"}) ? n + 2 : n + 1;
            case 'Q':
                return Plain(n, "K");
            case 'R':
                // French: ROGIER ends without R in the primary.
                if (n == m_nLast && !m_bSlavoGermanic && At(n - 2, {"IE"}) && !At(n - 4, {"ME", "MA"}))
                    Add("", "R");
                else
                    Add("R");
                return Letter(n + 1) == 'R' ? n + 2 : n + 1;
            case 'S':
                return StepS(n);
            case 'T':
                if (At(n, {"TION", "TIA", "TCH"}))
                {
                    Add("X");
                    return n + 3;
                }
                if (At(n, {"TH", "TTH"}))
                {
                    // THOMAS, THAMES, and Germanic names: a plain T.
                    if (At(n + 2, {"OM", "AM"}) || Germanic())
                        Add("T");
                    else
                        Add("0", "T");
                    return n + 2;
                }
                Add("T");
                return At(n + 1, {"T", "D"}) ? n + 2 : n + 1;
            case 'V':
                return Plain(n, "F");
            case 'W':
                return StepW(n);
            case 'X':
                // French: BREAUX ends silent.
                if (!(n == m_nLast && (At(n - 3, {"IAU", "EAU"}) || At(n - 2, {"AU", "OU"}))))
                    Add("KS");
                return At(n + 1, {"C", "X"}) ? n + 2 : n + 1;
            case 'Z':
                if (Letter(n + 1) == 'H')
                {
                    Add("J");  // Chinese ZHAO
                    return n + 2;
                }
                if (At(n + 1, {"ZO", "ZI", "ZA"}) || (m_bSlavoGermanic && n > 0 && Letter(n - 1) != 'T'))
                    Add("S", "TS");
                else
                    Add("S");
                return Letter(n + 1) == 'Z' ? n + 2 : n + 1;
            default:
                return n + 1;
        }
    }

    int StepC(int n)
    {
        // Germanic ACH: BACHER, MACHER.
        if (n > 1 && !IsVowel(n - 2) && At(n - 1, {"ACH"}) && Letter(n + 2) != 'I' &&
            (Letter(n + 2) != 'E' || At(n - 2, {"BACHER", "MACHER"})))
        {
            Add("K");
            return n + 2;
        }
        if (n == 0 && At(n, {"CAESAR"}))
        {
            Add("S");
            return n + 2;
        }
        if (At(n, {"CHIA"}))
        {
            Add("K");  // CHIANTI
            return n + 2;
        }
        if (At(n, {"CH"}))
        {
            if (n > 0 && At(n, {"CHAE"}))
            {
                Add("K", "X");  // MICHAEL
                return n + 2;
            }
            // Greek roots at the start: CHARACTER, CHORUS.
            if (n == 0 && (At(n + 1, {"HARAC", "HARIS"}) || At(n + 1, {"HOR", "HYM", "HIA", "HEM"})) &&
                !At(0, {"CHORE"}))
            {
                Add("K");
                return n + 2;
            }
            if (Germanic() || At(n - 2, {"ORCHES", "ARCHIT", "ORCHID"}) || At(n + 2, {"T", "S"}) ||
                ((At(n - 1, {"A", "O", "U", "E"}) || n == 0) &&
                 At(n + 2, {"L", "R", "N", "M", "B", "H", "F", "V", "W", " "})))
            {
                Add("K");
            }
            else if (n > 0)
            {
                if (At(0, {"MC"}))
                    Add("K");  // MCHUGH
                else
                    Add("X", "K");
            }
            else
            {
                Add("X");
            }
            return n + 2;
        }
        if (At(n, {"CZ"}) && !At(n - 2, {"WICZ"}))
        {
            Add("S", "X");  // CZERNY
            return n + 2;
        }
        if (At(n + 1, {"CIA"}))
        {
            Add("X");  // FOCACCIA
            return n + 3;
        }
        if (At(n, {"CC"}) && !(n == 1 && Letter(0) == 'M'))
        {
            if (At(n + 2, {"I", "E", "H"}) && !At(n + 2, {"HU"}))
            {
                // ACCIDENT, SUCCESS: KS; BACCI, BERTUCCI: X.
                if ((n == 1 && Letter(0) == 'A') || At(n - 1, {"UCCEE", "UCCES"}))
                    Add("KS");
                else
                    Add("X");
                return n + 3;
            }
            Add("K");  // MCCUE
            return n + 2;
        }
        if (At(n, {"CK", "CG", "CQ"}))
        {
            Add("K");
            return n + 2;
        }
        if (At(n, {"CI", "CE", "CY"}))
        {
            if (At(n, {"CIO", "CIE", "CIA"}))
                Add("S", "X");  // Italian
            else
                Add("S");
            return n + 2;
        }
        Add("K");
        if (At(n + 1, {" C", " Q", " G"}))
            return n + 3;  // MAC CAFFREY
        if (At(n + 1, {"C", "K", "Q"}) && !At(n + 1, {"CE", "CI"}))
            return n + 2;
        return n + 1;
    }

    int StepG(int n)
    {
        if (Letter(n + 1) == 'H')
        {
            if (n > 0 && !IsVowel(n - 1))
            {
                Add("K");
                return n + 2;
            }
            if (n == 0)
            {
                Add(Letter(n + 2) == 'I' ? "J" : "K");  // GHISLANE, GHERKIN
                return n + 2;
            }
            // HUGH, BOUGH, BROUGHTON: silent.
            if ((n > 1 && At(n - 2, {"B", "H", "D"})) || (n > 2 && At(n - 3, {"B", "H", "D"})) ||
                (n > 3 && At(n - 4, {"B", "H"})))
                return n + 2;
            // LAUGH, McLAUGHLIN, COUGH, ROUGH: F.
            if (n > 2 && Letter(n - 1) == 'U' && At(n - 3, {"C", "G", "L", "R", "T"}))
                Add("F");
            else if (n > 0 && Letter(n - 1) != 'I')
                Add("K");
            return n + 2;
        }
        if (Letter(n + 1) == 'N')
        {
            if (n == 1 && IsVowel(0) && !m_bSlavoGermanic)
                Add("KN", "N");
            else if (!At(n + 2, {"EY"}) && Letter(n + 1) != 'Y' && !m_bSlavoGermanic)
                Add("N", "KN");
            else
                Add("KN");
            return n + 2;
        }
        if (At(n + 1, {"LI"}) && !m_bSlavoGermanic)
        {
            Add("KL", "L");  // TAGLIARO
            return n + 2;
        }
        // GES, GEP, GEL, GIE at the start.
        if (n == 0 && (Letter(n + 1) == 'Y' ||
                       At(n + 1, {"ES", "EP", "EB", "EL", "EY", "IB", "IL", "IN", "IE", "EI", "ER"})))
        {
            Add("K", "J");
            return n + 2;
        }
        // GER, GY elsewhere, but not DANGER, RANGER, MANGER, nor after E or I, nor RGY, OGY.
        if ((At(n + 1, {"ER"}) || Letter(n + 1) == 'Y') && !At(0, {"DANGER", "RANGER", "MANGER"}) &&
            !At(n - 1, {"E", "I"}) && !At(n - 1, {"RGY", "OGY"}))
        {
            Add("K", "J");
            return n + 2;
        }
        // Italian BIAGGI.
        if (At(n + 1, {"E", "I", "Y"}) || At(n - 1, {"AGGI", "OGGI"}))
        {
            if (Germanic() || At(n + 1, {"ET"}))
                Add("K");
            else if (At(n + 1, {"IER "}))
                Add("J");
            else
                Add("J", "K");
            return n + 2;
        }
        Add("K");
        return Letter(n + 1) == 'G' ? n + 2 : n + 1;
    }

    int StepJ(int n)
    {
        // Spanish JOSE, SAN JACINTO.
        if (At(n, {"JOSE"}) || At(0, {"SAN "}))
        {
            if ((n == 0 && Letter(n + 4) == ' ') || At(0, {"SAN "}))
                Add("H");
            else
                Add("J", "H");
            return n + 1;
        }
        if (n == 0 && !At(n, {"JOSE"}))
            Add("J", "A");  // JANKELOWICZ, YANKELOVICH
        else if (IsVowel(n - 1) && !m_bSlavoGermanic && (Letter(n + 1) == 'A' || Letter(n + 1) == 'O'))
            Add("J", "H");  // Spanish BAJADOR
        else if (n == m_nLast)
            Add("J", "");
        else if (!At(n + 1, {"L", "T", "K", "S", "N", "M", "B", "Z"}) && !At(n - 1, {"S", "K", "L"}))
            Add("J");
        return Letter(n + 1) == 'J' ? n + 2 : n + 1;
    }

    int StepS(int n)
    {
        if (At(n - 1, {"ISL", "YSL"}))
            return n + 1;  // ISLAND, CARLYSLE: silent
        if (n == 0 && At(n, {"SUGAR"}))
        {
            Add("X", "S");
            return n + 1;
        }
        if (At(n, {"SH"}))
        {
            // Germanic SH: HOLSHEIM.
            Add(At(n + 1, {"HEIM", "HOEK", "HOLM", "HOLZ"}) ? "S" : "X");
            return n + 2;
        }
        if (At(n, {"SIO", "SIA"}))
        {
            if (!m_bSlavoGermanic)
                Add("S", "X");
            else
                Add("S");
            return n + 3;
        }
        // German and anglicised: SMITH and SCHMIDT, SNIDER and SCHNEIDER; SZ is Polish SH.
        if ((n == 0 && At(n + 1, {"M", "N", "L", "W"})) || At(n + 1, {"Z"}))
        {
            Add("S", "X");
            return At(n + 1, {"Z"}) ? n + 2 : n + 1;
        }
        if (At(n, {"SC"}))
        {
            if (Letter(n + 2) == 'H')
            {
                // Dutch SCHOOL, SCHENK.
                if (At(n + 3, {"OO", "ER", "EN", "UY", "ED", "EM"}))
                {
                    if (At(n + 3, {"ER", "EN"}))
                        Add("X", "SK");  // SCHERMERHORN, SCHENKER
                    else
                        Add("SK");
                    return n + 3;
                }
                if (n == 0 && !IsVowel(3) && Letter(3) != 'W')
                    Add("X", "S");  // SCHLESINGER
                else
                    Add("X");
                return n + 3;
            }
            if (At(n + 2, {"I", "E", "Y"}))
            {
                Add("S");
                return n + 3;
            }
            Add("SK");
            return n + 3;
        }
        // French: RESNAIS, ARTOIS end silent.
        if (n == m_nLast && At(n - 2, {"AI", "OI"}))
            Add("", "S");
        else
            Add("S");
        return At(n + 1, {"S", "Z"}) ? n + 2 : n + 1;
    }

    int StepW(int n)
    {
        if (At(n, {"WR"}))
        {
            Add("R");
            return n + 2;
        }
        if (n == 0 && (IsVowel(n + 1) || At(n, {"WH"})))
        {
            // WASSERMAN and VASSERMAN; WHITE: a vowel sound.
            if (IsVowel(n + 1))
                Add("A", "F");
            else
                Add("A");
        }
        // ARNOW, Polish FILIPOWICZ: F in the alternate.
        if ((n == m_nLast && IsVowel(n - 1)) || At(n - 1, {"EWSKI", "EWSKY", "OWSKI", "OWSKY"}) ||
            At(0, {"SCH"}))
        {
            Add("", "F");
            return n + 1;
        }
        if (At(n, {"WICZ", "WITZ"}))
        {
            Add("TS", "FX");
            return n + 4;
        }
        return n + 1;
    }

    std::string m_str;
    int m_nLength;
    int m_nLast;
    bool m_bSlavoGermanic;
    std::string m_strPrimary;
    std::string m_strAlternate;
};
}  // namespace

DoubleMetaphoneCode DoubleMetaphone(const std::string& strLetters)
{
    // Letters A to Z and single blanks between words (VAN DER MEER); nothing else.
    std::string strName;
    for (char c : strLetters)
    {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z')
            strName += c;
        else if ((c == ' ' || c == '-') && !strName.empty() && strName.back() != ' ')
            strName += ' ';
    }
    while (!strName.empty() && strName.back() == ' ')
        strName.pop_back();
    if (strName.empty())
        return DoubleMetaphoneCode{};
    return CMetaphoneCoder(strName).Code();
}
