// Replays fuzz inputs through a target without libFuzzer: the regression run of the g++ builds.
//
// Usage: <target> PATH...  Each PATH is an input file or a folder of them (read in
// name order). Every input runs once; a failed check aborts, as under libFuzzer.
#include "fuzz/support/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> ReadInput(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int nArgs, char** apszArgs)
{
    std::vector<std::filesystem::path> vecInputs;
    for (int i = 1; i < nArgs; ++i)
    {
        const std::filesystem::path path(apszArgs[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error))
        {
            std::vector<std::filesystem::path> vecFolder;
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
            {
                if (entry.is_regular_file(error))
                    vecFolder.push_back(entry.path());
            }
            std::sort(vecFolder.begin(), vecFolder.end());
            vecInputs.insert(vecInputs.end(), vecFolder.begin(), vecFolder.end());
        }
        else if (std::filesystem::is_regular_file(path, error))
        {
            vecInputs.push_back(path);
        }
        else
        {
            std::fprintf(stderr, "%s: no such file or folder\n", apszArgs[i]);
            return 2;
        }
    }
    for (const std::filesystem::path& path : vecInputs)
    {
        const std::vector<uint8_t> vecInput = ReadInput(path);
        // An exact-size copy, as libFuzzer gives it, so a read beyond the input shows.
        const fuzzsupport::CExactBytes input(vecInput.data(), vecInput.size());
        std::fprintf(stderr, "%s\n", path.string().c_str());
        LLVMFuzzerTestOneInput(input.Data(), input.Size());
    }
    std::printf("%zu inputs replayed\n", vecInputs.size());
    return 0;
}
