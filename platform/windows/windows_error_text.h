// Why a Windows call failed, in the system's words. Our layers on other
// systems keep a text of their own for the last failure; Windows keeps only
// the code (the HRESULT a call answered, or GetLastError), which this words.
#pragma once

#include <windows.h>

#include <string>

// FormatMessage's text of `code` (an HRESULT, or a GetLastError value),
// without its line end; "error 0x........" for a code the system has no text
// for; "" for 0, which is no failure.
std::string windowsErrorText(DWORD code);
