// EscapeForMessage: control bytes as \xHH.
#include "base/MessageText.h"

// Bytes are tested one at a time, so UTF-8 sequences pass through whole.
std::string EscapeForMessage(const std::string& strText)
{
    static const char s_szDigits[] = "0123456789ABCDEF";
    std::string strOut;
    strOut.reserve(strText.size());
    for (const char c : strText)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F)
        {
            strOut += c;
            continue;
        }
        strOut += "\\x";
        // High half first: 0x1B gives '1', then 'B', so the text reads \x1B.
        strOut += s_szDigits[b >> 4];
        strOut += s_szDigits[b & 0x0F];
    }
    return strOut;
}
