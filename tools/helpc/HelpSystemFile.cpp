// The "|SYSTEM" internal file, written and read.
#include "tools/helpc/HelpSystemFile.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

namespace
{
// The size field counts the closing NUL: the title "Help" gives type 1, size 5, then five bytes,
// nine bytes in all.
void PutStringRecord(CByteWriter& writer, unsigned int nType, const std::string& str)
{
    writer.PutUInt16(nType);
    writer.PutUInt16(static_cast<unsigned int>(str.size() + 1));
    writer.PutStringZ(str);
}
}  // namespace

ByteVector EncodeSystemFile(const HelpSystem& system)
{
    CByteWriter writer;
    writer.PutUInt16(kSystemMagic);
    writer.PutUInt16(system.m_nMinorVersion);
    writer.PutUInt16(kSystemMajorVersion);
    writer.PutInt32(0);
    writer.PutUInt16(system.m_nFlags);
    PutStringRecord(writer, kSystemRecordTitle, system.m_strTitle);
    if (!system.m_strCopyright.empty())
    {
        PutStringRecord(writer, kSystemRecordCopyright, system.m_strCopyright);
    }
    // The sentinel has to be -1 because 0 is a real offset, that of a topic header at the start of
    // the first block.
    if (system.m_nContentsOffset != -1)
    {
        writer.PutUInt16(kSystemRecordContents);
        writer.PutUInt16(4);
        writer.PutInt32(system.m_nContentsOffset);
    }
    return writer.Take();
}

bool DecodeSystemFile(ByteSpan file, HelpSystem& systemOut, std::string& strError)
{
    systemOut = HelpSystem();
    CByteReader reader(file);
    const unsigned int nMagic = reader.GetUInt16();
    systemOut.m_nMinorVersion = reader.GetUInt16();
    reader.GetUInt16();
    reader.GetInt32();
    systemOut.m_nFlags = reader.GetUInt16();
    // One check covers all five reads above, so a file too short for the fixed fields fails just
    // like a wrong magic.
    if (!reader.Ok() || nMagic != kSystemMagic)
    {
        strError = "|SYSTEM: not a system file";
        return false;
    }
    if (systemOut.m_nMinorVersion <= 16 || systemOut.m_nFlags != kSystemFlagsCompressed4k)
    {
        strError = "|SYSTEM: only Windows 3.1 help files with 4096-byte compressed topic blocks are read";
        return false;
    }
    while (!reader.AtEnd())
    {
        const unsigned int nType = reader.GetUInt16();
        const unsigned int nSize = reader.GetUInt16();
        if (!reader.Ok() || nSize > reader.Remaining())
        {
            strError = "|SYSTEM: a record runs past the end";
            return false;
        }
        // The record gets a reader of its own, so a contents record of two bytes fails instead of
        // taking bytes from the next record.
        CByteReader record(ByteSpan{reader.Here(), nSize});
        // Moving on before looking at the type passes over records of unknown types. If a type
        // occurs twice, the later record wins.
        reader.Skip(nSize);
        if (nType == kSystemRecordTitle)
        {
            systemOut.m_strTitle = record.GetFixedString(nSize);
        }
        else if (nType == kSystemRecordCopyright)
        {
            systemOut.m_strCopyright = record.GetFixedString(nSize);
        }
        else if (nType == kSystemRecordContents)
        {
            systemOut.m_nContentsOffset = record.GetInt32();
            if (!record.Ok())
            {
                strError = "|SYSTEM: a short contents record";
                return false;
            }
        }
    }
    return true;
}
