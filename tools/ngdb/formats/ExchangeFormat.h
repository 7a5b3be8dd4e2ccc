// The formats that ngdb exports to and imports from: StarDict, dictd, TSV and JSON.
#pragma once

#include <string>

enum class ExchangeFormat
{
    StarDict,
    Dictd,
    Tsv,
    Json,
};

// "stardict", "dictd", "tsv" or "json"; false for anything else.
bool ParseExchangeFormat(const std::string& strName, ExchangeFormat& format);
