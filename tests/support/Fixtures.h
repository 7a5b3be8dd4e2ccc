// Tests' fixture files (tests/support/fixtures): inputs shared by the C++ tests and the fuzz seed script.
#pragma once

#include "base/Files.h"
#include "tests/support/FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testsupport
{
// A fixture file by name, in the source tree (the build names the folder).
inline std::filesystem::path FixturePath(const std::string& strName)
{
    return PathFromUtf8(NG_TEST_FIXTURES_DIR) / PathFromUtf8(strName);
}

// The small glossary source (UTF-8) that exercises the usual cases: several
// fields, a comment and a blank line, a name with two records, accented names, an
// apostrophe, an ampersand, a name of 16 and one of 17 letters. The fuzz seeds of
// the small database are built from the same file. Read once, on the tests' own
// thread; while it cannot be read, every test that asks for it fails.
inline const std::string& SmallGlossarySource()
{
    static std::string s_strSource;
    static bool s_bRead = false;
    if (!s_bRead)
    {
        s_bRead = ReadFile(FixturePath("small-glossary.txt"), s_strSource) && !s_strSource.empty();
        if (!s_bRead)
            ADD_FAILURE() << "cannot read the fixture " << PathToUtf8(FixturePath("small-glossary.txt"));
    }
    return s_strSource;
}
}  // namespace testsupport
