// RunAtEdge: library exceptions become a message and exit status 2.
#include "tools/ngdb/commands/ProgramEdge.h"

#include "tools/ngdb/commands/NgdbCommand.h"

#include <exception>
#include <new>

int RunAtEdge(const std::function<int()>& fnRun, std::FILE* pErr)
{
    try
    {
        return fnRun();
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("ngdb: out of memory\n", pErr);
    }
    catch (const std::exception& error)
    {
        std::fprintf(pErr, "ngdb: %s\n", error.what());
    }
    std::fflush(pErr);
    return kExitTrouble;
}
