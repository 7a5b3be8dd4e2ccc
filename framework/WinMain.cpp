// The program's entry point: hands over to the framework (AfxWinMain). Linked
// into the program as an object of its own, so that the linker always finds it.
#include "framework/WinApp.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, lpCmdLine, nCmdShow);
}
