// The source side of a diff: a source text read, checked and sorted by the build's source reader.
#pragma once

#include "tools/ngdb/inspect/DiffSide.h"

#include <cstdio>
#include <memory>
#include <string>

// A source side over an open stream (not owned; read to its end here).
std::unique_ptr<CDiffSide> OpenSourceSide(std::FILE* pSource, const std::string& strName,
                                          const DiffOptions& options, std::string& strReason);
