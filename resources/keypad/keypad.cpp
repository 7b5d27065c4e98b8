// A keypad module: the layouts are its resources; the code answers what they hold.
#include <windows.h>

#include <host/keypad.h>

#define KEYPAD_EXPORT extern "C" __declspec(dllexport)

namespace {
HINSTANCE g_instance = nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_instance = instance;
    return TRUE;
}

// The number of layouts from string 10000: one or two decimal digits; any
// other text gives 0.
KEYPAD_EXPORT int nGetVKResCount()
{
    char text[80];
    const int length = LoadStringA(g_instance, KEYPAD_IDS_COUNT, text, sizeof text);
    if (length < 1 || length > 2)
        return 0;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
        count = count * 10 + (text[i] - '0');
    }
    return count;
}

KEYPAD_EXPORT BOOL fGetVKIdString(UINT id, LPSTR buffer, int size)
{
    if (!buffer || size < 1)   // a size of 0 would ask for the resource's address instead
        return FALSE;
    return LoadStringA(g_instance, id, buffer, size) > 0;
}

KEYPAD_EXPORT int nGetVKResInfo(int n, int* keyCount, int* templateNo)
{
    if (!keyCount || !templateNo)
        return -1;
    char name[32];
    wsprintfA(name, "kcnt%i", n);
    HRSRC found = FindResourceA(g_instance, name, RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(g_instance, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || SizeofResource(g_instance, found) < sizeof(KeyCountRecord))
        return -1;
    KeyCountRecord record;
    CopyMemory(&record, data, sizeof record);
    *keyCount = record.keyCount;
    *templateNo = record.templateNo;
    return 0;
}

#ifndef KEYPAD_NO_TOGGLE
KEYPAD_EXPORT int nGetVKToggle(int n) { return (n & 1) ? n + 1 : n - 1; }
KEYPAD_EXPORT BOOL fVKLarge(int n) { return (n & 1) != 0; }
#endif
