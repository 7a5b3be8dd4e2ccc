// The rules of a source entry, shared by the build's source reader, the dump and the imports.
#include "tools/ngdb/builder/SourceEntry.h"

#include "base/Cp1252.h"
#include "engine/EntryLabels.h"
#include "engine/IndexFormat.h"
#include "engine/RecordFormat.h"
#include "engine/TableFiles.h"

#include <cstring>

// Checks the names, text lengths and variants of an entry against the limits of the table format.
// The length functions only compute; their results are meant for the limits that CheckEntryText
// applies, while IsWritableVariant builds on CheckEntryName.
static_assert(kMaxSourceLineBytes > (kMaxKeyLength + 1 + kMaxTextLineLength) * 3 + 1,
              "a sound source line must fit the source line bound");

EntryFault CheckEntryName(const unsigned char* pName, std::size_t nLength, int32_t nRecordSize)
{
    const EntryFault fault = CheckEntryNameForm(pName, nLength, nRecordSize);
    // NameOverRecord is held back while the bytes are checked, so a bad byte is reported first and
    // the size fault only when all bytes are good.
    if (fault != EntryFault::None && fault != EntryFault::NameOverRecord)
        return fault;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        if (!IsSourceByte(pName[i]))
            return EntryFault::NameByte;
    }
    return fault;
}

std::size_t ComposedTextLength(std::size_t nFirstFieldLength, std::size_t nFieldCount)
{
    const std::size_t nLabelLength = std::strlen(GetEntryLabel(kNamesTable, 0));
    return nLabelLength + 1 + nFirstFieldLength + (nFieldCount > 1 ? 4 : 0);
}

std::size_t EntryAnswerLength(std::size_t nNameLength, std::size_t nFirstFieldLength, std::size_t nFieldCount)
{
    return std::strlen(kAnswerLead) + nNameLength + ComposedTextLength(nFirstFieldLength, nFieldCount);
}

EntryFault CheckEntryText(std::size_t nTextLineLength, std::size_t nAnswerLength)
{
    // Lengths equal to a limit pass. When both are over, the text line is the fault reported.
    if (nTextLineLength > kMaxTextLineLength)
        return EntryFault::TextLineTooLong;
    if (nAnswerLength > kMaxAnswerLength)
        return EntryFault::AnswerTooLong;
    return EntryFault::None;
}

bool IsWritableVariant(const unsigned char* pVariant, std::size_t nLength)
{
    if (CheckEntryName(pVariant, nLength, kMaxRecordTextSize) != EntryFault::None)
        return false;
    for (std::size_t i = 0; i < nLength; ++i)
    {
        // These two bytes have a meaning in the variant list, so a variant containing one could
        // not be read back whole.
        if (pVariant[i] == kVariantListEnd || pVariant[i] == kVariantSeparator)
            return false;
    }
    return true;
}
