// Identity of the test server's class.
#pragma once
#include <windows.h>

// {7A3C2E10-5F4B-4C8D-9E21-0A1B2C3D4E5F}
#define TEST_SERVER_CLSID_PARTS 0x7A3C2E10, 0x5F4B, 0x4C8D, 0x9E, 0x21, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F
#define TEST_SERVER_PROGID "Orva.TestServer"
