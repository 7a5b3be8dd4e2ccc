// The edge of ngdb's main: what no command catches ends here with a message and the trouble status.
#pragma once

#include <cstdio>
#include <functional>

// Runs fnRun and returns its status. When memory runs out (std::bad_alloc) or another
// library exception reaches this far, writes "ngdb: out of memory" or "ngdb: ..." with
// the exception's text to pErr and returns 2, the status of input that cannot be read.
int RunAtEdge(const std::function<int()>& fnRun, std::FILE* pErr);

// The status of a run whose results went to pOut ("standard output" in messages): when
// a write there failed or what is buffered cannot be flushed, writes "ngdb: cannot write
// standard output: REASON" to pErr and returns 2 (kExitTrouble), whatever nStatus was;
// otherwise nStatus. The one check of every command's standard output.
int StatusAfterOutput(int nStatus, std::FILE* pOut, std::FILE* pErr);
