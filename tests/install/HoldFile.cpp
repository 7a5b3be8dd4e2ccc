// Holds a file open without sharing it, as a virus scanner or a backup program
// may: nobody can read, replace, rename or delete it meanwhile.
//   hold_file PATH READY_EVENT RELEASE_EVENT
// Opens (or makes) PATH, sets the named event READY_EVENT, and keeps the file
// until RELEASE_EVENT is set, or for 60 s at most. Exit code 0, or 1 when the
// file or the events cannot be opened.
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 1;
    HANDLE hFile = ::CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    HANDLE hReady = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[2]);
    HANDLE hRelease = ::OpenEventA(SYNCHRONIZE, FALSE, argv[3]);
    int nResult = 1;
    if (hFile != INVALID_HANDLE_VALUE && hReady != nullptr && hRelease != nullptr && ::SetEvent(hReady))
    {
        ::WaitForSingleObject(hRelease, 60000);
        nResult = 0;
    }
    if (hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(hFile);
    if (hReady != nullptr)
        ::CloseHandle(hReady);
    if (hRelease != nullptr)
        ::CloseHandle(hRelease);
    return nResult;
}
