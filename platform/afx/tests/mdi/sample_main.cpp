// afxsample.exe: the sample MDI program ("--exit-after MS" closes it by itself).
#include "sample_app.h"

#include <cstdlib>
#include <cstring>

CSampleApp theApp;

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
  if (const char* p = std::strstr(lpCmdLine, "--exit-after "))
    theApp.m_nExitAfterMs = (UINT)std::strtoul(p + 13, nullptr, 10);
  return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
