// The "|FONT" internal file: the face names and the font descriptors that topic text selects by number.
#pragma once

#include "base/ByteSpan.h"

#include <string>
#include <vector>

// Layout (integers little-endian):
//   0  uint16 face names, uint16 descriptors, uint16 offset of the face names (8),
//      uint16 offset of the descriptors (offsets from the start of the file)
//   8  face names, kFaceNameSize bytes each, NUL-padded
//      descriptors, 11 bytes each: uint8 attributes (1 bold, 2 italic, 4 underline),
//      uint8 size in half points, uint8 family (1: modern, fixed width; 3: swiss), uint16 face name index,
//      uint8[3] text colour red, green, blue, uint8[3] background (unused)

constexpr std::size_t kFontHeaderSize = 8;
constexpr std::size_t kFaceNameSize = 32;
constexpr std::size_t kFontDescriptorSize = 11;
constexpr unsigned int kFontBold = 0x01;
constexpr unsigned int kFontFamilyModern = 1;  // fixed width
constexpr unsigned int kFontFamilySwiss = 3;

struct HelpFontDescriptor
{
    unsigned int m_nAttributes = 0;
    unsigned int m_nHalfPoints = 20;
    unsigned int m_nFamily = kFontFamilySwiss;
    unsigned int m_nFaceName = 0;
    unsigned char m_aColour[3] = {0, 0, 0};
};

struct HelpFonts
{
    std::vector<std::string> m_vecFaceNames;
    std::vector<HelpFontDescriptor> m_vecDescriptors;
};

ByteVector EncodeFontFile(const HelpFonts& fonts);

// False (with strError) when the header's offsets or counts point outside the file
// or a descriptor names a face that is not there.
bool DecodeFontFile(ByteSpan file, HelpFonts& fontsOut, std::string& strError);
