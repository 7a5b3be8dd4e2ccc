// Fuzzing support: a private RAM folder for database files, input splitting, exact-size copies, checks that abort.
#pragma once

#include "engine/EngineContext.h"
#include "settings/InstallPaths.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The entry point of every target (libFuzzer's, or the replay driver's).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t nSize);

// Stops the run as a crash, so that libFuzzer keeps the input, when an invariant fails.
#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            fuzzsupport::Fail(__FILE__, __LINE__, #condition);                                               \
    } while (false)

namespace fuzzsupport
{
[[noreturn]] void Fail(const char* pszFile, int nLine, const char* pszCondition);

// One part of an input: a view into the input's bytes.
struct Part
{
    const unsigned char* m_pData;
    std::size_t m_nSize;
};

// The 4 bytes between the parts of an input that holds several files.
constexpr unsigned char kPartSeparator[4] = {0xFE, 0xED, 'N', 'G'};

// Splits an input at kPartSeparator into at most nMaxParts parts (the last part
// takes the rest, separators included). An input without a separator is one part.
std::vector<Part> SplitParts(const uint8_t* pData, std::size_t nSize, std::size_t nMaxParts);

// A heap copy of exactly nSize bytes, so that the address sanitizer reports a read
// of even one byte beyond it (inside the fuzzer's input the next part would follow).
class CExactBytes
{
public:
    CExactBytes(const unsigned char* pData, std::size_t nSize);
    explicit CExactBytes(const Part& part) : CExactBytes(part.m_pData, part.m_nSize) {}
    const unsigned char* Data() const { return m_pBytes.get(); }
    unsigned char* Data() { return m_pBytes.get(); }
    std::size_t Size() const { return m_nSize; }

private:
    std::unique_ptr<unsigned char[]> m_pBytes;
    std::size_t m_nSize;
};

// The process's own folder in RAM (/dev/shm, else $TMPDIR or /tmp), made on first
// use and removed at exit. Ends in '/'.
const std::string& FuzzFolder();
// FuzzFolder() + strName.
std::string FuzzPath(const std::string& strName);

void WriteFuzzFile(const std::string& strPath, const unsigned char* pData, std::size_t nSize);
void WriteFuzzFile(const std::string& strPath, const std::string& strBytes);
// The file's bytes; bExists tells whether it could be read (empty when not).
std::string ReadFuzzFile(const std::string& strPath, bool* pExists = nullptr);
void RemoveFuzzFile(const std::string& strPath);

// InstallPaths whose NGPath, CDPath and LinDir are the fuzz folder, with the
// viewer's engine context over them, with nobody to ask for the disc.
class CFuzzInstall
{
public:
    CFuzzInstall();
    ~CFuzzInstall();
    CFuzzInstall(const CFuzzInstall&) = delete;
    CFuzzInstall& operator=(const CFuzzInstall&) = delete;

    // The viewer's context over the fuzz folder (MakeViewerContext).
    const CEngineContext& Context() const { return m_context; }

private:
    InstallPaths m_paths;
    CEngineContext m_context;
};
}  // namespace fuzzsupport
