// RunAtEdge: library exceptions become a message and exit status 2.
#include "tools/ngdb/commands/ProgramEdge.h"

#include "tools/ngdb/commands/NgdbCommand.h"

#include <cerrno>
#include <cstring>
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

int StatusAfterOutput(int nStatus, std::FILE* pOut, std::FILE* pErr)
{
    // What a failed write left in the buffer is written again by the flush, which then
    // gives the reason; a failure whose bytes are gone gives none.
    errno = 0;
    const bool bFlushed = std::fflush(pOut) == 0;
    const int nError = errno;
    if (bFlushed && std::ferror(pOut) == 0)
        return nStatus;
    if (!bFlushed && nError != 0)
        std::fprintf(pErr, "ngdb: cannot write standard output: %s\n", std::strerror(nError));
    else
        std::fputs("ngdb: cannot write standard output\n", pErr);
    std::fflush(pErr);
    return kExitTrouble;
}
