// The 64-bit setup program and the portable zip as an administrator and a user
// meet them, in a fresh Wine prefix: the unpacked zip run with nothing in the
// Windows folder, an install just for the user and its uninstall, which write
// nothing into the Windows folder or HKLM; then for everyone: a silent install, the installed viewer started from its Start-menu
// shortcut, an upgrade over the install and over a keeper's database in it, a
// setup refused while the viewer runs or while its guard cannot be opened, files
// that cannot be placed, the silent uninstall, and an install of the
// administrator's choosing whose database a keeper has changed. The tests build
// on each other and run in the order written (GoogleTest keeps the order of a
// file's tests).
#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/FileBytes.h"
#include "tests/support/ScreenCapture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WindowSearch.h"
#include "tests/support/WinePath.h"

// Older MinGW headers lack it: the 64-bit view of the registry for RegGetValue.
#ifndef RRF_SUBKEY_WOW6464KEY
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#endif

namespace
{

constexpr DWORD kWaitMs = 30000;
const std::string kInstall = "C:\\Program Files\\Names Glossary\\";
const std::string kDatabase = kInstall + "Database\\";
const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NamesGlossary";
// A section of another program in the shared settings file: it must survive everything.
const char* const kOtherSection = "[Family Tree]\r\nLastFile=C:\\Trees\\mine.ged\r\n";
// The answer's ink and rectangle in the view's client area; the view's child id.
constexpr COLORREF kAnswerInk = RGB(15, 25, 8);
constexpr RECT kAnswerArea = {85, 313, 553, 399};
constexpr int kViewPaneId = 0xE900;
constexpr int kNameBoxId = 108;
constexpr int kHelpId = 102;
constexpr int kQuitId = 103;

std::string SettingsPath()
{
    char sz[MAX_PATH] = "";
    ::GetWindowsDirectoryA(sz, sizeof sz);
    return std::string(sz) + "\\tamber.ini";
}

std::string Setting(const char* pszSection, const char* pszKey, const std::string& strFile = SettingsPath())
{
    char sz[512] = "";
    ::GetPrivateProfileStringA(pszSection, pszKey, "<missing>", sz, sizeof sz, strFile.c_str());
    return sz;
}

bool SectionExists(const char* pszSection)
{
    char sz[1024] = "";
    return ::GetPrivateProfileSectionA(pszSection, sz, sizeof sz, SettingsPath().c_str()) > 0;
}

bool Exists(const std::string& strPath)
{
    return ::GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits, handling this thread's messages, as long as a step of the setup may take.
bool WaitFor(const std::function<bool()>& bCondition)
{
    return testsupport::WaitFor(bCondition, kWaitMs);
}

// Runs a program with a command line and waits for it; its exit code, or
// STILL_ACTIVE when it did not end in time.
DWORD RunProgram(const std::string& strExe, const std::string& strArguments)
{
    std::string strCommand = "\"" + strExe + "\" " + strArguments;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &pi))
        return static_cast<DWORD>(-1);
    DWORD nExitCode = STILL_ACTIVE;
    if (::WaitForSingleObject(pi.hProcess, kWaitMs * 2) == WAIT_OBJECT_0)
        ::GetExitCodeProcess(pi.hProcess, &nExitCode);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return nExitCode;
}

// Another process of ours (hold_file.exe) that holds a file open without
// sharing it, as a virus scanner or a backup program may: nobody can read,
// replace, rename or delete the file while this lives.
class CHeldFile
{
public:
    explicit CHeldFile(const std::string& strPath)
    {
        m_hReady = ::CreateEventA(nullptr, TRUE, FALSE, "NgInstallTestHoldReady");
        m_hRelease = ::CreateEventA(nullptr, TRUE, FALSE, "NgInstallTestHoldRelease");
        const std::string strExe = testsupport::WindowsPathOf(NG_HOLD_FILE_EXE);
        std::string strCommand =
            "\"" + strExe + "\" \"" + strPath + "\" NgInstallTestHoldReady NgInstallTestHoldRelease";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (m_hReady == nullptr || m_hRelease == nullptr ||
            !::CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &m_pi))
            return;
        const HANDLE handles[] = {m_hReady, m_pi.hProcess};
        m_bHeld = ::WaitForMultipleObjects(2, handles, FALSE, kWaitMs) == WAIT_OBJECT_0;
    }
    ~CHeldFile()
    {
        if (m_hRelease != nullptr)
            ::SetEvent(m_hRelease);
        if (m_pi.hProcess != nullptr)
        {
            if (::WaitForSingleObject(m_pi.hProcess, kWaitMs) != WAIT_OBJECT_0)
                ::TerminateProcess(m_pi.hProcess, 1);
            ::CloseHandle(m_pi.hProcess);
            ::CloseHandle(m_pi.hThread);
        }
        for (HANDLE h : {m_hReady, m_hRelease})
        {
            if (h != nullptr)
                ::CloseHandle(h);
        }
    }
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;
    bool IsHeld() const { return m_bHeld; }

private:
    HANDLE m_hReady = nullptr;
    HANDLE m_hRelease = nullptr;
    PROCESS_INFORMATION m_pi{};
    bool m_bHeld = false;
};

DWORD RunSetup(const std::string& strArguments = "/S")
{
    return RunProgram(testsupport::WindowsPathOf(NG_SETUP_EXE), strArguments);
}

std::string RegistryText(const char* pszValue, HKEY hRoot = HKEY_LOCAL_MACHINE)
{
    char sz[512] = "";
    DWORD nSize = sizeof sz;
    if (::RegGetValueA(hRoot, kUninstallKey, pszValue, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, sz,
                       &nSize) != ERROR_SUCCESS)
        return "<missing>";
    return sz;
}

bool RegistryDword(const char* pszValue, DWORD& nValue)
{
    DWORD nSize = sizeof nValue;
    return ::RegGetValueA(HKEY_LOCAL_MACHINE, kUninstallKey, pszValue,
                          RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &nValue,
                          &nSize) == ERROR_SUCCESS;
}

bool UninstallKeyExists(HKEY hRoot = HKEY_LOCAL_MACHINE)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}

std::string ShellFolder(int nFolder)
{
    char sz[MAX_PATH] = "";
    ::SHGetFolderPathA(nullptr, nFolder, nullptr, SHGFP_TYPE_CURRENT, sz);
    return std::string(sz) + "\\";
}

std::string StartMenuFolder()
{
    return ShellFolder(CSIDL_COMMON_PROGRAMS) + "Names Glossary\\";
}

std::string ViewerShortcut()
{
    return StartMenuFolder() + "Names Glossary.lnk";
}

// The target and the working folder of a shell link.
struct LinkTarget
{
    std::string strPath;
    std::string strFolder;
};

bool ReadShortcut(const std::string& strLink, LinkTarget& target)
{
    IShellLinkA* pLink = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&pLink))))
        return false;
    IPersistFile* pFile = nullptr;
    bool bOk = SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)));
    if (bOk)
    {
        std::wstring strWide(strLink.begin(), strLink.end());
        char szPath[MAX_PATH] = "", szFolder[MAX_PATH] = "";
        bOk = SUCCEEDED(pFile->Load(strWide.c_str(), STGM_READ)) &&
              SUCCEEDED(pLink->GetPath(szPath, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
              SUCCEEDED(pLink->GetWorkingDirectory(szFolder, MAX_PATH));
        target = LinkTarget{szPath, szFolder};
        pFile->Release();
    }
    pLink->Release();
    return bOk;
}

// ---- the installed viewer, driven by real input

HWND VisibleWindowWithTitlePart(const std::string& strPart)
{
    return testsupport::FindTopLevelWindow(
        [&](HWND hWnd)
        { return ::IsWindowVisible(hWnd) && testsupport::TitleOf(hWnd).find(strPart) != std::string::npos; });
}

// The installed viewer, started as the Start-menu shortcut starts it.
class CInstalledViewer
{
public:
    ~CInstalledViewer()
    {
        if (m_pi.hProcess == nullptr)
            return;
        if (::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
            ::TerminateProcess(m_pi.hProcess, 1);
        ::CloseHandle(m_pi.hProcess);
        ::CloseHandle(m_pi.hThread);
    }

    // Starts the shortcut's target in its working folder and waits for the main
    // window with its name box focused.
    bool Start(const LinkTarget& target)
    {
        std::string strCommand = "\"" + target.strPath + "\"";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        if (!::CreateProcessA(target.strPath.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                              target.strFolder.c_str(), &si, &m_pi))
            return false;
        if (!WaitFor(
                [&] { return (m_hMain = ::FindWindowA(nullptr, "Names Glossary")) != nullptr && NameBox(); }))
            return false;
        return WaitFor(
            [&]
            {
                ::SetForegroundWindow(m_hMain);
                ::SetFocus(NameBox());
                GUITHREADINFO info{};
                info.cbSize = sizeof info;
                return ::GetGUIThreadInfo(::GetWindowThreadProcessId(m_hMain, nullptr), &info) &&
                       info.hwndFocus == NameBox();
            });
    }

    HWND View() const { return ::GetDlgItem(m_hMain, kViewPaneId); }
    HWND NameBox() const { return ::GetDlgItem(View(), kNameBoxId); }
    HWND Control(int nId) const { return ::GetDlgItem(View(), nId); }
    int AnswerInk() const { return testsupport::CountScreenPixels(View(), kAnswerArea, kAnswerInk); }

    DWORD WaitForExit()
    {
        DWORD nExitCode = STILL_ACTIVE;
        if (WaitFor([&] { return ::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_OBJECT_0; }))
            ::GetExitCodeProcess(m_pi.hProcess, &nExitCode);
        return nExitCode;
    }

private:
    PROCESS_INFORMATION m_pi{};
    HWND m_hMain = nullptr;
};

const char* const kDatabaseFiles[] = {"nmean.tre", "nmean.cor", "nmean.ext", "ngdb.id"};

bool ReadDatabase(const std::string& strFolder, std::vector<std::string>& files)
{
    files.clear();
    for (const char* pszName : kDatabaseFiles)
    {
        files.emplace_back();
        if (!testsupport::ReadFile(strFolder + pszName, files.back()))
            return false;
    }
    return true;
}

bool WriteDatabase(const std::string& strFolder, const std::vector<std::string>& files)
{
    for (size_t i = 0; i < files.size(); ++i)
    {
        if (!testsupport::WriteFile(strFolder + kDatabaseFiles[i], files[i]))
            return false;
    }
    return true;
}

// Each database file byte for byte as expected (without printing megabytes).
void ExpectDatabase(const std::string& strFolder, const std::vector<std::string>& expected)
{
    std::vector<std::string> files;
    ASSERT_TRUE(ReadDatabase(strFolder, files));
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(files[i] == expected[i]) << kDatabaseFiles[i] << " is not the one expected";
}

std::string WithoutBackslash(const std::string& strFolder)
{
    return strFolder.substr(0, strFolder.size() - 1);
}

// What the setup installs: the files of the build's list (a line each: KIND
// SHA-256 PATH; the kind "portable" is for the zip only), and the uninstaller.
const std::vector<std::string>& ProgramFiles()
{
    static const std::vector<std::string> files = []
    {
        std::vector<std::string> v = {"Uninstall.exe"};
        std::string strList;
        if (!testsupport::ReadFile(testsupport::WindowsPathOf(NG_SHIPPED_LIST), strList))
            return v;
        size_t nStart = 0;
        while (nStart < strList.size())
        {
            size_t nEnd = strList.find('\n', nStart);
            if (nEnd == std::string::npos)
                nEnd = strList.size();
            const std::string strLine = strList.substr(nStart, nEnd - nStart);
            nStart = nEnd + 1;
            const size_t nKindEnd = strLine.find(' ');
            const size_t nDigestEnd = strLine.find(' ', nKindEnd + 1);
            if (nKindEnd == std::string::npos || nDigestEnd == std::string::npos ||
                strLine.compare(0, nKindEnd, "portable") == 0)
                continue;
            std::string strPath = strLine.substr(nDigestEnd + 1);
            for (char& c : strPath)
            {
                if (c == '/')
                    c = '\\';
            }
            v.push_back(strPath);
        }
        return v;
    }();
    return files;
}

bool ShipsHelp()
{
    const std::vector<std::string>& files = ProgramFiles();
    return std::find(files.begin(), files.end(), "lin7m.hlp") != files.end();
}

// Starts the viewer as a shortcut would, searches SMITH, opens Help (when the
// release ships the help file) and quits with the Quit button.
void ExpectViewerAnswersSmithOpensHelpAndQuits(const LinkTarget& target)
{
    CInstalledViewer viewer;
    ASSERT_TRUE(viewer.Start(target)) << target.strPath;

    testsupport::TypeText("SMITH");
    testsupport::PressKey(VK_RETURN);
    EXPECT_TRUE(WaitFor([&] { return viewer.AnswerInk() > 50; })) << "no answer painted";
    EXPECT_EQ(::FindWindowA(nullptr, "Name Glossary"), nullptr) << "a message box instead of the answer";

    HANDLE hHelpProcess = nullptr;
    if (ShipsHelp())
    {
        testsupport::ClickAt(testsupport::CentreOf(viewer.Control(kHelpId)));
        EXPECT_TRUE(WaitFor([] { return VisibleWindowWithTitlePart("Wine Help") != nullptr; }))
            << "the help viewer did not open the installed help file";
        if (HWND hHelp = VisibleWindowWithTitlePart("Wine Help"))
        {
            DWORD nHelpProcess = 0;
            ::GetWindowThreadProcessId(hHelp, &nHelpProcess);
            hHelpProcess = ::OpenProcess(SYNCHRONIZE, FALSE, nHelpProcess);
        }
    }

    ::SetForegroundWindow(::GetAncestor(viewer.View(), GA_ROOT));
    testsupport::ClickAt(testsupport::CentreOf(viewer.Control(kQuitId)));
    EXPECT_EQ(viewer.WaitForExit(), 0u);
    if (hHelpProcess != nullptr)
    {
        // The viewer's HELP_QUIT at its close ends the help viewer. Its process, not
        // only its window: until it has ended it holds the installed help file open,
        // and an uninstall that follows at once cannot remove it (exit code 2).
        EXPECT_EQ(::WaitForSingleObject(hHelpProcess, 20000), WAIT_OBJECT_0) << "the help viewer did not end";
        ::CloseHandle(hHelpProcess);
    }
}

// ---- what is under the Windows folder and in HKLM, to compare

constexpr int kMaxDepth = 24;

// Every file and folder under strFolder (with its final backslash), a file with
// its size and time of last write, one a line.
void ListFiles(const std::string& strFolder, int nDepth, std::set<std::string>& lines)
{
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((strFolder + "*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        {
            lines.insert(strFolder + strName + "\\");
            if (nDepth < kMaxDepth && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
                ListFiles(strFolder + strName + "\\", nDepth + 1, lines);
            continue;
        }
        char szFacts[80];
        std::snprintf(szFacts, sizeof szFacts, " %lu:%lu %lu:%lu", data.nFileSizeHigh, data.nFileSizeLow,
                      data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
        lines.insert(strFolder + strName + szFacts);
    } while (::FindNextFileA(h, &data));
    ::FindClose(h);
}

// Every key under strPath of HKLM (its 64-bit view, which holds the 32-bit one
// in its Wow6432Node), and every value with its type and data, one a line.
void ListKeys(const std::string& strPath, int nDepth, std::set<std::string>& lines)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, strPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &hKey) !=
        ERROR_SUCCESS)
    {
        lines.insert(strPath + "\\ <cannot be opened>");
        return;
    }
    lines.insert(strPath + "\\");
    DWORD nSubkeys = 0, nMaxSubkey = 0, nValues = 0, nMaxValueName = 0, nMaxData = 0;
    if (::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &nSubkeys, &nMaxSubkey, nullptr, &nValues,
                           &nMaxValueName, &nMaxData, nullptr, nullptr) != ERROR_SUCCESS)
    {
        lines.insert(strPath + "\\ <cannot be read>");
        ::RegCloseKey(hKey);
        return;
    }
    std::vector<char> name(std::max(nMaxSubkey, nMaxValueName) + 2);
    std::vector<char> value(nMaxData + 2);
    for (DWORD i = 0; i < nValues; ++i)
    {
        DWORD nName = static_cast<DWORD>(name.size()), nData = static_cast<DWORD>(value.size()), nType = 0;
        if (::RegEnumValueA(hKey, i, name.data(), &nName, nullptr, &nType,
                            reinterpret_cast<BYTE*>(value.data()), &nData) != ERROR_SUCCESS)
        {
            lines.insert(strPath + "\\ <a value cannot be read>");
            continue;
        }
        lines.insert(strPath + "\\" + std::string(name.data(), nName) + " = " + std::to_string(nType) + ":" +
                     std::string(value.data(), std::min<size_t>(nData, value.size())));
    }
    std::vector<std::string> subkeys;
    for (DWORD i = 0; i < nSubkeys; ++i)
    {
        DWORD nName = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExA(hKey, i, name.data(), &nName, nullptr, nullptr, nullptr, nullptr) ==
            ERROR_SUCCESS)
            subkeys.emplace_back(name.data(), nName);
    }
    ::RegCloseKey(hKey);
    if (nDepth >= kMaxDepth)
        return;
    for (const std::string& strSubkey : subkeys)
        ListKeys(strPath.empty() ? strSubkey : strPath + "\\" + strSubkey, nDepth + 1, lines);
}

// The files of the Windows folder and the keys and values of HKLM.
struct MachineState
{
    std::set<std::string> files;
    std::set<std::string> keys;
};

// Whether a line of ListKeys is Windows' list of files to delete at the next
// start, naming only files in this user's Temp folder. The uninstaller, started
// as Add/Remove Programs starts it, runs from a copy of itself there and asks
// Windows to delete that copy at the next start; Windows keeps the request in
// HKLM and takes it only from an administrator (from any other user it is
// refused, and the copy stays in the user's Temp folder). Under Wine every user
// is an administrator.
bool IsTempCleanupRequest(const std::string& strLine)
{
    const std::string strValue =
        "System\\CurrentControlSet\\Control\\Session Manager\\PendingFileRenameOperations = 7:";
    if (strLine.compare(0, strValue.size(), strValue) != 0)
        return false;
    char szTemp[MAX_PATH] = "";
    const DWORD nTemp = ::GetTempPathA(sizeof szTemp, szTemp);
    if (nTemp == 0 || nTemp >= sizeof szTemp)
        return false;
    const std::string strPrefix = std::string("\\??\\") + szTemp;
    size_t nStart = strValue.size();
    while (nStart < strLine.size())
    {
        size_t nEnd = strLine.find('\0', nStart);
        if (nEnd == std::string::npos)
            nEnd = strLine.size();
        const std::string strName = strLine.substr(nStart, nEnd - nStart);
        if (!strName.empty() && (strName.size() < strPrefix.size() ||
                                 ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, strName.c_str(),
                                                  static_cast<int>(strPrefix.size()), strPrefix.c_str(),
                                                  static_cast<int>(strPrefix.size())) != CSTR_EQUAL))
            return false;
        nStart = nEnd + 1;
    }
    return true;
}

MachineState TakeMachineState()
{
    MachineState state;
    char sz[MAX_PATH] = "";
    ::GetWindowsDirectoryA(sz, sizeof sz);
    ListFiles(std::string(sz) + "\\", 0, state.files);
    ListKeys("", 0, state.keys);
    for (auto it = state.keys.begin(); it != state.keys.end();)
        it = IsTempCleanupRequest(*it) ? state.keys.erase(it) : std::next(it);
    return state;
}

// The lines of one list that the other lacks, a few of them, for a message.
std::string Differences(const std::set<std::string>& before, const std::set<std::string>& after)
{
    std::string strText;
    int nShown = 0;
    for (const auto& [a, b, pszSign] :
         {std::make_tuple(&before, &after, "- "), std::make_tuple(&after, &before, "+ ")})
    {
        for (const std::string& strLine : *a)
        {
            if (b->count(strLine) == 0 && nShown++ < 20)
                strText += pszSign + strLine.substr(0, 200) + "\n";
        }
    }
    return strText;
}

void ExpectMachineUnchanged(const MachineState& before, const char* pszWhen)
{
    SCOPED_TRACE(pszWhen);
    const MachineState after = TakeMachineState();
    EXPECT_GT(before.files.size(), 100u);
    EXPECT_GT(before.keys.size(), 1000u);
    EXPECT_TRUE(after.files == before.files) << "the Windows folder changed:\n"
                                             << Differences(before.files, after.files);
    EXPECT_TRUE(after.keys == before.keys) << "HKLM changed:\n" << Differences(before.keys, after.keys);
}

class InstallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    static void TearDownTestSuite() { ::CoUninitialize(); }
};

// The portable zip, unpacked (by the test run) into C:\Portable of the fresh
// prefix, with no section [Lin7m] in the Windows folder: the viewer runs on the
// zip's own tamber.ini, its folders relative to the viewer's folder whatever
// the working folder.
TEST_F(InstallTest, PortableZipAnswersSmithAndOpensHelpWithNothingInTheWindowsFolder)
{
    const std::string strFolder = std::string("C:\\Portable\\") + NG_PACKAGE_NAME + "\\";
    ASSERT_TRUE(Exists(strFolder + "NamesGlossary.exe")) << "the zip is not unpacked in " << strFolder;
    ASSERT_FALSE(SectionExists("Lin7m")) << "the prefix is not fresh";

    ExpectViewerAnswersSmithOpensHelpAndQuits(LinkTarget{strFolder + "NamesGlossary.exe", "C:\\"});
    EXPECT_TRUE(Exists(strFolder + "history.buf")) << "the scratch file is not in the viewer's folder";
    EXPECT_FALSE(SectionExists("Lin7m"));
}

// Just for me: the user's own programs folder, the settings beside the viewer,
// the user's Start menu and an uninstall entry under HKCU; nothing in the
// Windows folder or HKLM, neither by setup nor by the viewer it installed; the
// uninstaller removes it all.
TEST_F(InstallTest, JustForMeWritesNothingForEveryoneAndItsUninstallRemovesItAll)
{
    const std::string strInstall = ShellFolder(CSIDL_LOCAL_APPDATA) + "Programs\\Names Glossary\\";
    const std::string strStartMenu = ShellFolder(CSIDL_PROGRAMS) + "Names Glossary\\";
    ASSERT_FALSE(Exists(strInstall)) << "the prefix is not fresh";
    const MachineState before = TakeMachineState();

    ASSERT_EQ(RunSetup("/S /CURRENTUSER"), 0u);

    for (const std::string& strFile : ProgramFiles())
        EXPECT_TRUE(Exists(strInstall + strFile)) << strFile;
    EXPECT_FALSE(Exists(strInstall + "Setup.new"));
    EXPECT_FALSE(Exists(strInstall + "Setup.old"));
    const std::pair<const char*, std::string> settings[] = {{"LinDir", strInstall},
                                                            {"NGPath", strInstall + "Database\\"},
                                                            {"CDPath", strInstall + "Database\\"},
                                                            {"CD2Path", ""}};
    for (const auto& [key, value] : settings)
        EXPECT_EQ(Setting("Lin7m", key, strInstall + "tamber.ini"), value) << key;
    EXPECT_EQ(RegistryText("InstallLocation", HKEY_CURRENT_USER), WithoutBackslash(strInstall));
    EXPECT_EQ(RegistryText("UninstallString", HKEY_CURRENT_USER), "\"" + strInstall + "Uninstall.exe\"");
    EXPECT_EQ(RegistryText("DisplayName", HKEY_CURRENT_USER), "Names Glossary");
    EXPECT_FALSE(UninstallKeyExists(HKEY_LOCAL_MACHINE));
    EXPECT_FALSE(Exists(StartMenuFolder())) << "a shortcut in the Start menu of all users";

    LinkTarget target;
    ASSERT_TRUE(ReadShortcut(strStartMenu + "Names Glossary.lnk", target));
    EXPECT_STRCASEEQ(target.strPath.c_str(), (strInstall + "NamesGlossary.exe").c_str());
    ExpectViewerAnswersSmithOpensHelpAndQuits(target);
    EXPECT_TRUE(Exists(strInstall + "history.buf"));
    ExpectMachineUnchanged(before, "installed, and the viewer run");

    ASSERT_EQ(RunProgram(strInstall + "Uninstall.exe", "/S"), 0u);
    EXPECT_TRUE(WaitFor([&] { return !Exists(strInstall) && !UninstallKeyExists(HKEY_CURRENT_USER); }))
        << "the install folder or the uninstall entry is left";
    EXPECT_FALSE(Exists(strStartMenu));
    ExpectMachineUnchanged(before, "uninstalled");
}

TEST_F(InstallTest, SilentInstallPlacesFilesSettingsUninstallEntryAndShortcuts)
{
    ASSERT_FALSE(Exists(kInstall)) << "the prefix is not fresh";
    ASSERT_GT(ProgramFiles().size(), 5u) << "cannot read the list of shipped files " << NG_SHIPPED_LIST;
    ASSERT_TRUE(testsupport::WriteFile(SettingsPath(), kOtherSection));

    ASSERT_EQ(RunSetup(), 0u);

    for (const std::string& strFile : ProgramFiles())
        EXPECT_TRUE(Exists(kInstall + strFile)) << strFile;
    EXPECT_FALSE(Exists(kInstall + "Setup.new")) << "the staging folder is left";
    EXPECT_FALSE(Exists(kInstall + "Setup.old")) << "the backup folder is left";

    const std::pair<const char*, std::string> settings[] = {
        {"LinDir", kInstall}, {"NGPath", kDatabase}, {"CDPath", kDatabase}, {"CD2Path", ""}};
    for (const auto& [key, value] : settings)
        EXPECT_EQ(Setting("Lin7m", key), value) << key;
    EXPECT_EQ(Setting("Family Tree", "LastFile"), "C:\\Trees\\mine.ged");

    const std::pair<const char*, std::string> entries[] = {
        {"DisplayName", "Names Glossary"},
        {"DisplayVersion", NG_VERSION_TEXT},
        {"Publisher", "Names Glossary developers"},
        {"DisplayIcon", kInstall + "NamesGlossary.exe,0"},
        {"InstallLocation", kInstall.substr(0, kInstall.size() - 1)},
        {"UninstallString", "\"" + kInstall + "Uninstall.exe\""},
        {"QuietUninstallString", "\"" + kInstall + "Uninstall.exe\" /S"},
    };
    for (const auto& [value, expected] : entries)
        EXPECT_EQ(RegistryText(value), expected) << value;
    DWORD nSizeKb = 0;
    EXPECT_TRUE(RegistryDword("EstimatedSize", nSizeKb));
    EXPECT_GT(nSizeKb, 100u);

    LinkTarget target;
    ASSERT_TRUE(ReadShortcut(ViewerShortcut(), target));
    EXPECT_STRCASEEQ(target.strPath.c_str(), (kInstall + "NamesGlossary.exe").c_str());
    LinkTarget guide;
    ASSERT_TRUE(ReadShortcut(StartMenuFolder() + "ngdb, the keeper's tool.lnk", guide));
    EXPECT_STRCASEEQ(guide.strPath.c_str(), (kInstall + "ngdb.txt").c_str());
    EXPECT_FALSE(Exists(ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "Names Glossary.lnk"))
        << "the desktop shortcut is optional and off by default";
}

TEST_F(InstallTest, ViewerFromTheShortcutAnswersSmithOpensHelpAndQuits)
{
    LinkTarget target;
    ASSERT_TRUE(ReadShortcut(ViewerShortcut(), target));
    ExpectViewerAnswersSmithOpensHelpAndQuits(target);
    // The viewer made its scratch file in the install folder.
    EXPECT_TRUE(Exists(kInstall + "history.buf"));
}

TEST_F(InstallTest, UpgradeReplacesProgramFilesAndKeepsTheSettings)
{
    // A keeper has pointed the viewer at a database of their own, and an old
    // program file differs from the one of this release.
    ASSERT_TRUE(::WritePrivateProfileStringA("Lin7m", "NGPath", "C:\\Keeper\\Db\\", SettingsPath().c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringA("Lin7m", "CDPath", "C:\\Keeper\\Db\\", SettingsPath().c_str()));
    std::string strGuide;
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strGuide));
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));

    ASSERT_EQ(RunSetup(), 0u);

    std::string strAfter;
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strAfter));
    EXPECT_EQ(strAfter, strGuide) << "the program files were not replaced";
    for (const std::string& strFile : ProgramFiles())
        EXPECT_TRUE(Exists(kInstall + strFile)) << strFile;
    EXPECT_FALSE(Exists(kInstall + "Setup.new"));
    EXPECT_FALSE(Exists(kInstall + "Setup.old"));
    // The silent setup keeps the keeper's database.
    EXPECT_EQ(Setting("Lin7m", "NGPath"), "C:\\Keeper\\Db\\");
    EXPECT_EQ(Setting("Lin7m", "CDPath"), "C:\\Keeper\\Db\\");
    EXPECT_EQ(Setting("Lin7m", "LinDir"), kInstall);
    EXPECT_EQ(Setting("Family Tree", "LastFile"), "C:\\Trees\\mine.ged");
    EXPECT_EQ(RegistryText("DisplayVersion"), NG_VERSION_TEXT);
}

// A keeper's database in the install's own Database\ (the folder the settings
// name by default) is theirs: an upgrade keeps it byte for byte, whatever its
// sizes, with whatever else the keeper keeps there, and places the sample only
// where no database is.
// Regression: the upgrade placed the sample over a database the keeper had
// rebuilt there, deleted the keeper's files with its backup folder and exited 0.
TEST_F(InstallTest, UpgradeKeepsAKeepersDatabaseAndPlacesTheSampleOnlyWhereNoneIs)
{
    ASSERT_TRUE(::WritePrivateProfileStringA("Lin7m", "NGPath", kDatabase.c_str(), SettingsPath().c_str()));
    ASSERT_TRUE(::WritePrivateProfileStringA("Lin7m", "CDPath", kDatabase.c_str(), SettingsPath().c_str()));
    std::vector<std::string> sample;
    ASSERT_TRUE(ReadDatabase(kDatabase, sample));
    const std::string strSource = "C:\\keeper-glossary.txt";
    ASSERT_TRUE(testsupport::WriteFile(strSource, "KEEPERSON\tA name of the keeper's own\n"));
    const std::string strNotes = "the keeper's notes\r\n";
    ASSERT_TRUE(testsupport::WriteFile(kDatabase + "notes.txt", strNotes));

    struct Case
    {
        const char* pszName;
        std::function<bool()> bMakeDatabase;
        bool bSampleAfter;  // else the database as the keeper left it
    };
    const Case cases[] = {
        {"rebuilt with the installed ngdb.exe",
         [&]
         {
             return RunProgram(kInstall + "ngdb.exe", "build " + strSource + " --out \"" +
                                                          WithoutBackslash(kDatabase) + "\" --quiet") == 0;
         },
         false},
        {"one byte of the text file changed, every size kept",
         [&]
         {
             std::string strText = sample[2];
             strText[strText.size() / 2] ^= 1;
             return testsupport::WriteFile(kDatabase + "nmean.ext", strText);
         },
         false},
        {"no database",
         []
         {
             for (const char* pszName : kDatabaseFiles)
                 ::DeleteFileA((kDatabase + pszName).c_str());
             return !Exists(kDatabase + "nmean.tre");
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(WriteDatabase(kDatabase, sample));
        ASSERT_TRUE(c.bMakeDatabase());
        std::vector<std::string> keepers;
        if (!c.bSampleAfter)
        {
            ASSERT_TRUE(ReadDatabase(kDatabase, keepers));
            ASSERT_FALSE(keepers == sample);
        }

        ASSERT_EQ(RunSetup(), 0u);

        ExpectDatabase(kDatabase, c.bSampleAfter ? sample : keepers);
        std::string strText;
        EXPECT_TRUE(testsupport::ReadFile(kDatabase + "notes.txt", strText) && strText == strNotes);
        EXPECT_FALSE(Exists(kInstall + "Setup.new"));
        EXPECT_FALSE(Exists(kInstall + "Setup.old"));
        EXPECT_EQ(Setting("Lin7m", "NGPath"), kDatabase);
    }
    ASSERT_TRUE(WriteDatabase(kDatabase, sample));
    ::DeleteFileA((kDatabase + "notes.txt").c_str());
    ::DeleteFileA(strSource.c_str());
}

TEST_F(InstallTest, SetupRefusesWhileTheViewerRunsAndChangesNothing)
{
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));
    std::string strSettings;
    ASSERT_TRUE(testsupport::ReadFile(SettingsPath(), strSettings));

    LinkTarget target;
    ASSERT_TRUE(ReadShortcut(ViewerShortcut(), target));
    {
        CInstalledViewer viewer;
        ASSERT_TRUE(viewer.Start(target));
        EXPECT_NE(RunSetup(), 0u);
        ::PostMessageA(::GetAncestor(viewer.View(), GA_ROOT), WM_CLOSE, 0, 0);
        EXPECT_EQ(viewer.WaitForExit(), 0u);
    }

    std::string strText;
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strText));
    EXPECT_EQ(strText, "an older guide\r\n") << "a refused setup replaced files";
    ASSERT_TRUE(testsupport::ReadFile(SettingsPath(), strText));
    EXPECT_EQ(strText, strSettings) << "a refused setup changed tamber.ini";
    EXPECT_FALSE(Exists(kInstall + "Setup.new"));
    for (const std::string& strFile : ProgramFiles())
        EXPECT_TRUE(Exists(kInstall + strFile)) << strFile;
}

// A viewer under another account holds its guard where this account may not
// open it ("access denied"): setup and the uninstaller count every failure to
// open the guard, other than "there is none", as a running viewer. Wine does
// not enforce a mutex's access list (one with a deny-all list opens all the
// same), so the test shows the other failure Wine has: an object of another
// kind under the guard's name.
// Regression: only a guard that opened counted as running.
TEST_F(InstallTest, AGuardThatCannotBeOpenedCountsAsARunningViewer)
{
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));
    const char* const pszGuard = "PreventAnotherNames Glossary";
    HANDLE hOther = ::CreateEventA(nullptr, TRUE, FALSE, pszGuard);
    ASSERT_NE(hOther, nullptr);
    EXPECT_EQ(::OpenMutexA(SYNCHRONIZE, FALSE, pszGuard), nullptr);

    EXPECT_EQ(RunSetup(), 2u);
    // _?= runs the uninstaller in place, so that its exit code is its own.
    EXPECT_EQ(RunProgram(kInstall + "Uninstall.exe", "/S _?=" + WithoutBackslash(kInstall)), 2u);
    ::CloseHandle(hOther);

    std::string strText;
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strText));
    EXPECT_EQ(strText, "an older guide\r\n") << "setup ran beside a viewer it could not see";
    for (const std::string& strFile : ProgramFiles())
        EXPECT_TRUE(Exists(kInstall + strFile)) << strFile;
    EXPECT_TRUE(UninstallKeyExists());
}

// A file that cannot be placed stops setup: it puts back what it had replaced,
// or for a fresh install removes what it had placed, and exits 2; the
// previous install stays as it was. Another process holds the file open
// without sharing it, as a virus scanner may.
// Regression: silent setup exited 0 in each case, with the new viewer in place
// or, installing afresh, with the files it had placed left behind; a staging
// folder that could not be made let it skip every file.
TEST_F(InstallTest, AFileThatCannotBePlacedRollsBackAndExits2)
{
    // The installed viewer gets bytes of its own at its end (it runs with
    // them): they tell the previous file from the new one.
    std::string strViewer;
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "NamesGlossary.exe", strViewer));
    strViewer += "the previous install";
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "NamesGlossary.exe", strViewer));
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));
    std::string strSettings;
    ASSERT_TRUE(testsupport::ReadFile(SettingsPath(), strSettings));

    struct Case
    {
        const char* pszName;
        std::string strFolder;
        std::string strHeld;
    };
    const Case cases[] = {
        {"upgrade, a program file in use", kInstall, kInstall + "ngdb.txt"},
        {"upgrade, a file where the staging folder goes", kInstall, kInstall + "Setup.new"},
        {"fresh install, a file of someone else's in use", "C:\\Fresh\\", "C:\\Fresh\\ngdb.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const bool bFresh = c.strFolder != kInstall;
        ::CreateDirectoryA(c.strFolder.c_str(), nullptr);
        {
            CHeldFile held(c.strHeld);
            ASSERT_TRUE(held.IsHeld());
            EXPECT_EQ(RunSetup("/S /D=" + WithoutBackslash(c.strFolder)), 2u);
        }
        EXPECT_FALSE(Exists(c.strFolder + "Setup.old"));
        if (c.strHeld != c.strFolder + "Setup.new")
        {
            EXPECT_FALSE(Exists(c.strFolder + "Setup.new"));
        }
        ::DeleteFileA(c.strHeld.c_str());
        if (bFresh)
        {
            for (const std::string& strFile : ProgramFiles())
                EXPECT_FALSE(Exists(c.strFolder + strFile)) << strFile;
            EXPECT_FALSE(Exists(c.strFolder + "Database"));
            EXPECT_TRUE(::RemoveDirectoryA(c.strFolder.c_str())) << "setup left files in a fresh folder";
        }
        std::string strText;
        ASSERT_TRUE(testsupport::ReadFile(kInstall + "NamesGlossary.exe", strText));
        EXPECT_TRUE(strText == strViewer) << "the previous viewer was not put back";
        if (c.strHeld != kInstall + "ngdb.txt")
        {
            ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strText));
            EXPECT_EQ(strText, "an older guide\r\n");
        }
        else
        {
            ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));
        }
        ASSERT_TRUE(testsupport::ReadFile(SettingsPath(), strText));
        EXPECT_EQ(strText, strSettings);
        EXPECT_EQ(RegistryText("InstallLocation"), WithoutBackslash(kInstall));
    }
    // The install still works: an upgrade with nothing in the way goes through.
    ASSERT_EQ(RunSetup(), 0u);
}

// Files that an earlier setup could not put back wait in Setup.old for the
// administrator: setup neither deletes nor reuses that folder; it stops with
// exit 2 and changes nothing.
// Regression: setup began by deleting Setup.old with everything in it.
TEST_F(InstallTest, FilesLeftInTheBackupFolderAreKeptAndStopSetup)
{
    const std::string strBackup = kInstall + "Setup.old\\";
    const std::string strLeft = "a guide that setup could not put back\r\n";
    ASSERT_TRUE(::CreateDirectoryA(strBackup.c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFile(strBackup + "ngdb.txt", strLeft));
    ASSERT_TRUE(testsupport::WriteFile(kInstall + "ngdb.txt", "an older guide\r\n"));

    EXPECT_EQ(RunSetup(), 2u);

    std::string strText;
    EXPECT_TRUE(testsupport::ReadFile(strBackup + "ngdb.txt", strText) && strText == strLeft)
        << "Setup.old was emptied";
    ASSERT_TRUE(testsupport::ReadFile(kInstall + "ngdb.txt", strText));
    EXPECT_EQ(strText, "an older guide\r\n") << "setup went on beside Setup.old";
    EXPECT_FALSE(Exists(kInstall + "Setup.new"));
    ::DeleteFileA((strBackup + "ngdb.txt").c_str());
    ::RemoveDirectoryA(strBackup.c_str());
}

TEST_F(InstallTest, SilentUninstallRemovesEverythingOfOursAndKeepsOtherSettings)
{
    ASSERT_TRUE(Exists(kInstall + "history.buf"));
    // The uninstaller copies itself away and returns at once; its copy does the work.
    ASSERT_EQ(RunProgram(kInstall + "Uninstall.exe", "/S"), 0u);
    EXPECT_TRUE(WaitFor([] { return !Exists(kInstall) && !UninstallKeyExists(); }))
        << "the install folder or the uninstall entry is left";

    EXPECT_FALSE(Exists(StartMenuFolder()));
    EXPECT_FALSE(SectionExists("Lin7m"));
    EXPECT_EQ(Setting("Family Tree", "LastFile"), "C:\\Trees\\mine.ged");
}

}  // namespace

namespace
{

// An administrator's own folder and choice of parts; a keeper then changes the
// database of that install: the uninstaller removes the rest and leaves that
// database where it is, judging it by its content.
// Regression: the uninstaller judged its own database by file sizes alone and
// deleted a keeper's edit that kept every size.
TEST_F(InstallTest, UninstallKeepsADatabaseItDidNotInstall)
{
    const std::string strFolder = "C:\\Glossary\\";
    struct Case
    {
        const char* pszName;
        const char* pszFile;
        std::function<void(std::string&)> edit;
    };
    const Case cases[] = {
        {"a text file of the keeper's", "nmean.ext",
         [](std::string& s) { s = "the keeper's own text file\r\n"; }},
        {"one byte of the index changed, its size kept", "nmean.tre",
         [](std::string& s) { s[s.size() / 2] ^= 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        ASSERT_EQ(RunSetup("/S /NOTOOLS /D=C:\\Glossary"), 0u);
        EXPECT_TRUE(Exists(strFolder + "NamesGlossary.exe"));
        EXPECT_FALSE(Exists(strFolder + "ngdb.exe")) << "/NOTOOLS installed the keeper's tool";
        EXPECT_EQ(Setting("Lin7m", "LinDir"), strFolder);
        EXPECT_EQ(Setting("Lin7m", "NGPath"), strFolder + "Database\\");

        const std::string strPath = strFolder + "Database\\" + c.pszFile;
        std::string strKeepers;
        ASSERT_TRUE(testsupport::ReadFile(strPath, strKeepers));
        c.edit(strKeepers);
        ASSERT_TRUE(testsupport::WriteFile(strPath, strKeepers));
        ASSERT_EQ(RunProgram(strFolder + "Uninstall.exe", "/S"), 0u);
        EXPECT_TRUE(
            WaitFor([&] { return !Exists(strFolder + "NamesGlossary.exe") && !UninstallKeyExists(); }));
        EXPECT_TRUE(WaitFor([&] { return !Exists(strFolder + "Uninstall.exe"); }));

        std::string strText;
        ASSERT_TRUE(testsupport::ReadFile(strPath, strText));
        EXPECT_TRUE(strText == strKeepers) << "the keeper's database was deleted or changed";
        for (const char* pszName : kDatabaseFiles)
            EXPECT_TRUE(Exists(strFolder + "Database\\" + pszName)) << pszName;
        EXPECT_FALSE(SectionExists("Lin7m"));
        EXPECT_EQ(Setting("Family Tree", "LastFile"), "C:\\Trees\\mine.ged");

        for (const char* pszName : kDatabaseFiles)
            ::DeleteFileA((strFolder + "Database\\" + pszName).c_str());
        ::RemoveDirectoryA((strFolder + "Database").c_str());
        ::RemoveDirectoryA(strFolder.c_str());
    }
}

}  // namespace
