// Tests' damage sweeps: damaged copies of good bytes, one case at a time, from a table of what to do.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace testsupport
{
// What a sweep does to the good bytes: flips every byte (but the last
// m_nKeepLast) with each mask, cuts them to every m_nCutStep-th length below
// their size and puts m_strCutTail back after each cut, and extends them by each
// of m_vecExtensions.
struct DamagePlan
{
    std::vector<unsigned char> m_vecMasks = {0x01, 0x80, 0xFF};
    bool m_bOneMaskPerByte = false;  // byte i flipped with mask i % count only, not with each
    std::size_t m_nKeepLast = 0;     // e.g. an index's mark byte, which a test of its own covers
    std::size_t m_nCutStep = 1;      // 0: no cuts
    std::size_t m_nKeepCut = 0;      // cuts keep at least this many bytes
    std::string m_strCutTail;        // e.g. the mark byte put back behind a cut index
    std::vector<std::string> m_vecExtensions;
};

// One damaged copy: the bytes, and what was done for messages ("byte 12 ^ 0x80",
// "cut at 7", "extended by 3 bytes").
struct Damage
{
    enum class Kind
    {
        Flip,
        Cut,
        Extend,
    };
    Kind m_kind;
    std::size_t m_nAt;  // the byte flipped, or the length cut to or extended from
    std::string m_strBytes;
    std::string m_strWhat;
};

// Calls fnCheck(const Damage&) once for each case of the plan, in the order flips,
// cuts, extensions. The number of cases is bounded by the size of strGood.
template <typename Function>
void SweepDamage(const std::string& strGood, const DamagePlan& plan, Function fnCheck)
{
    const std::size_t nFlipped = strGood.size() > plan.m_nKeepLast ? strGood.size() - plan.m_nKeepLast : 0;
    for (std::size_t nAt = 0; nAt < nFlipped && !plan.m_vecMasks.empty(); ++nAt)
    {
        const std::size_t nMasks = plan.m_bOneMaskPerByte ? 1 : plan.m_vecMasks.size();
        for (std::size_t m = 0; m < nMasks; ++m)
        {
            const unsigned char nMask =
                plan.m_vecMasks[plan.m_bOneMaskPerByte ? nAt % plan.m_vecMasks.size() : m];
            Damage damage{Damage::Kind::Flip, nAt, strGood, std::string()};
            damage.m_strBytes[nAt] = static_cast<char>(damage.m_strBytes[nAt] ^ nMask);
            char szMask[8];
            std::snprintf(szMask, sizeof(szMask), "0x%02X", nMask);
            damage.m_strWhat = "byte " + std::to_string(nAt) + " ^ " + szMask;
            fnCheck(static_cast<const Damage&>(damage));
        }
    }
    for (std::size_t nLength = plan.m_nKeepCut; plan.m_nCutStep > 0 && nLength < strGood.size();
         nLength += plan.m_nCutStep)
    {
        const Damage damage{Damage::Kind::Cut, nLength, strGood.substr(0, nLength) + plan.m_strCutTail,
                            "cut at " + std::to_string(nLength)};
        fnCheck(damage);
    }
    for (const std::string& strExtension : plan.m_vecExtensions)
    {
        const Damage damage{Damage::Kind::Extend, strGood.size(), strGood + strExtension,
                            "extended by " + std::to_string(strExtension.size()) + " bytes"};
        fnCheck(damage);
    }
}
}  // namespace testsupport
