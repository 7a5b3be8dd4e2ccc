// JSON exports: an array of the names, each with its records and their fields.
#pragma once

#include "tools/ngdb/formats/ExportWriter.h"

#include <memory>

// [{"name": HEADWORD, "records": [{"name": NAME, "fields": [...]}, ...]}, ...], one name a line.
std::unique_ptr<CExportWriter> MakeJsonWriter();
