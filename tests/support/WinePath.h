// Tests' paths under Wine: a file of the build, which has a Unix path, as the Windows side reaches it.
#pragma once

#include <string>

namespace testsupport
{
// A Unix path as it reaches Wine, through drive Z: ("/a/b" gives "Z:\a\b").
inline std::string WindowsPathOf(const std::string& strUnixPath)
{
    std::string strPath = "Z:" + strUnixPath;
    for (char& c : strPath)
    {
        if (c == '/')
            c = '\\';
    }
    return strPath;
}
}  // namespace testsupport
