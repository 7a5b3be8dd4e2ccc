// ng_helpc: compiles the help source into a Windows Help file, or lists what a help file holds.
//
//   ng_helpc SOURCE --out FILE   write FILE (through a temporary file beside it)
//   ng_helpc --dump FILE         list FILE's title, maps, keywords and topics
//
// Exit status: 0 done, 1 a mistake in the source or a damaged help file, 2 a usage
// error or a file that cannot be read or written.
#include "base/Cp1252.h"
#include "base/Files.h"
#include "tools/helpc/HelpCompiler.h"
#include "tools/helpc/HelpReader.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace
{
// Writes beside the target and renames, so that a reader never sees half a file.
bool WriteWholeFile(const std::string& strPath, const ByteVector& bytes)
{
    const std::string strTemporary = strPath + ".tmp";
    {
        std::ofstream out(strTemporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out)
        {
            std::remove(strTemporary.c_str());
            return false;
        }
    }
    return std::rename(strTemporary.c_str(), strPath.c_str()) == 0;
}

int Compile(const std::string& strSource, const std::string& strOut)
{
    std::string strText;
    std::string strReason;
    if (!ReadWholeFile(PathFromUtf8(strSource), strText, strReason))
    {
        std::cerr << "ng_helpc: cannot read " << strSource << ": " << strReason << "\n";
        return 2;
    }
    HelpProject project;
    std::string strError;
    if (!ParseHelpSource(strText, project, strError))
    {
        std::cerr << strSource << ": " << strError << "\n";
        return 1;
    }
    ByteVector bytes;
    if (!CompileHelp(project, bytes, strError))
    {
        std::cerr << strSource << ": " << strError << "\n";
        return 1;
    }
    if (!WriteWholeFile(strOut, bytes))
    {
        std::cerr << "ng_helpc: cannot write " << strOut << "\n";
        return 2;
    }
    return 0;
}

int Dump(const std::string& strFile)
{
    std::string strBytes;
    std::string strReason;
    if (!ReadWholeFile(PathFromUtf8(strFile), strBytes, strReason))
    {
        std::cerr << "ng_helpc: cannot read " << strFile << ": " << strReason << "\n";
        return 2;
    }
    HelpFileContents contents;
    std::string strError;
    if (!ReadHelpFile(ByteSpan{reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size()},
                      contents, strError))
    {
        std::cerr << strFile << ": " << strError << "\n";
        return 1;
    }
    const std::string strListing = DescribeHelpFile(contents);
    std::cout << Cp1252ToUtf8(strListing.data(), strListing.size());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Compiles the help source into a Windows Help file (WinHelp 3.1), or lists a help file."};
    std::string strSource;
    std::string strOut;
    std::string strDump;
    app.add_option("source", strSource, "the help source (UTF-8 text)")->check(CLI::ExistingFile);
    app.add_option("-o,--out", strOut, "the help file to write");
    app.add_option("--dump", strDump, "list what this help file holds instead")->check(CLI::ExistingFile);
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::ParseError& error)
    {
        const int nStatus = app.exit(error);
        return nStatus == 0 ? 0 : 2;
    }
    if (!strDump.empty())
    {
        return (strSource.empty() && strOut.empty()) ? Dump(strDump)
                                                     : (std::cerr << "ng_helpc: --dump stands alone\n", 2);
    }
    if (strSource.empty() || strOut.empty())
    {
        std::cerr << "ng_helpc: give SOURCE and --out FILE, or --dump FILE\n" << app.help();
        return 2;
    }
    return Compile(strSource, strOut);
}
