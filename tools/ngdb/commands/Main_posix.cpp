// ngdb's entry point on POSIX: the command line is UTF-8 already; then RunNgdb.
#include "tools/ngdb/commands/NgdbCommand.h"
#include "tools/ngdb/commands/ProgramEdge.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    return RunAtEdge(
        [&]()
        {
            std::vector<std::string> vecArgs(argv + 1, argv + argc);
            return RunNgdb(vecArgs, stdin, stdout, stderr);
        },
        stderr);
}
