// Opening a hotlink with the system's browser or mail program. Only http,
// https and ftp addresses and mail recipients are opened, each handed over as
// one argument; a link of any other form is refused (FALSE) and nothing runs.
#pragma once
#include <windows.h>

// ShellExecute "open" on "mailto:" and the recipient.
BOOL LaunchMailLink(LPCSTR address);
// ShellExecute "open" on the address; when that fails, OpenWithHtmlHandler.
BOOL LaunchWebLink(LPCSTR url);
// The program of the shell's ".html" open command, with the address as its
// one quoted argument.
BOOL OpenWithHtmlHandler(LPCSTR url);
