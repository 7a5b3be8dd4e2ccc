// ngdb's entry point on Windows: the wide command line as UTF-8, binary standard streams, then RunNgdb.
#include "base/Cp1252.h"
#include "tools/ngdb/commands/NgdbCommand.h"
#include "tools/ngdb/commands/ProgramEdge.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

// The wide command line, so that names and paths arrive whatever the ANSI code page.
int wmain(int argc, wchar_t** argv)
{
    // Bytes out as they are: no LF to CR LF translation on the way.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> vecArgs;
    for (int i = 1; i < argc; ++i)
        vecArgs.push_back(Utf16ToUtf8(argv[i]));
    return RunAtEdge([&]() { return RunNgdb(vecArgs, stdin, stdout, stderr); }, stderr);
}
