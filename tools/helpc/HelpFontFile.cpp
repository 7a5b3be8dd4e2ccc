// The "|FONT" internal file, written and read.
#include "tools/helpc/HelpFontFile.h"

#include "base/ByteReader.h"
#include "base/ByteWriter.h"

// Turns the font tables into the bytes of the font file and back. EncodeFontFile writes the
// header, then the face names, then the descriptors, with no gaps between them. DecodeFontFile
// finds both tables through the header's offsets instead of assuming those positions, and relies
// on the reader's sticky failure state to end its loops early.
ByteVector EncodeFontFile(const HelpFonts& fonts)
{
    CByteWriter writer;
    writer.PutUInt16(static_cast<unsigned int>(fonts.m_vecFaceNames.size()));
    writer.PutUInt16(static_cast<unsigned int>(fonts.m_vecDescriptors.size()));
    writer.PutUInt16(kFontHeaderSize);
    // The descriptors follow the last face name directly: two faces put them at 8 + 32 * 2 = 72.
    writer.PutUInt16(
        static_cast<unsigned int>(kFontHeaderSize + kFaceNameSize * fonts.m_vecFaceNames.size()));
    for (const std::string& strFace : fonts.m_vecFaceNames)
    {
        writer.PutFixedString(strFace, kFaceNameSize);
    }
    for (const HelpFontDescriptor& font : fonts.m_vecDescriptors)
    {
        writer.PutByte(font.m_nAttributes);
        writer.PutByte(font.m_nHalfPoints);
        writer.PutByte(font.m_nFamily);
        writer.PutUInt16(font.m_nFaceName);
        writer.PutBytes(font.m_aColour, 3);
        // The unused background colour still has to be there, as it brings the descriptor to its
        // 11 bytes.
        writer.PutZeros(3);
    }
    return writer.Take();
}

bool DecodeFontFile(ByteSpan file, HelpFonts& fontsOut, std::string& strError)
{
    fontsOut = HelpFonts();
    CByteReader reader(file);
    const unsigned int nFaces = reader.GetUInt16();
    const unsigned int nDescriptors = reader.GetUInt16();
    const unsigned int nFacesAt = reader.GetUInt16();
    const unsigned int nDescriptorsAt = reader.GetUInt16();
    // A face count of zero must be refused here, because the count is the divisor below. The
    // offset comparison keeps the unsigned subtraction from wrapping.
    if (!reader.Ok() || nFaces == 0 || nDescriptorsAt < nFacesAt || nFacesAt < kFontHeaderSize)
    {
        strError = "|FONT: a damaged header";
        return false;
    }
    // The width of a name comes from the distance between the tables, not from kFaceNameSize:
    // offsets 8 and 72 with two faces give 32.
    const std::size_t nFaceSize = (nDescriptorsAt - nFacesAt) / nFaces;
    reader.Seek(nFacesAt);
    for (unsigned int i = 0; i < nFaces && reader.Ok(); ++i)
    {
        fontsOut.m_vecFaceNames.push_back(reader.GetFixedString(nFaceSize));
    }
    reader.Seek(nDescriptorsAt);
    for (unsigned int i = 0; i < nDescriptors && reader.Ok(); ++i)
    {
        HelpFontDescriptor font;
        font.m_nAttributes = reader.GetByte();
        font.m_nHalfPoints = reader.GetByte();
        font.m_nFamily = reader.GetByte();
        font.m_nFaceName = reader.GetUInt16();
        for (unsigned char& nColour : font.m_aColour)
        {
            nColour = static_cast<unsigned char>(reader.GetByte());
        }
        reader.Skip(3);
        // Failing the reader ends the loop, and the check after it reports the error.
        if (font.m_nFaceName >= nFaces)
        {
            reader.Fail();
        }
        fontsOut.m_vecDescriptors.push_back(font);
    }
    if (!reader.Ok())
    {
        strError = "|FONT: face names or descriptors beyond the file, or a descriptor without a face";
        return false;
    }
    return true;
}
