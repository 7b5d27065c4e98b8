// orvahost.exe: the host program.
#include "app/hostint.h"

// Constructs the application object before WinMain passes control to MFC, which runs it.
COrvaHostApp theApp;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
