// The registry: HKEY_CURRENT_USER kept in a file under the application-data folder (so it outlives a
// run), HKEY_LOCAL_MACHINE read-only from a table the host sets.
#pragma once

#include "windef.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;

// These values are sign-extended: (LONG)0x80000001 is negative, so on a 64-bit host
// HKEY_CURRENT_USER is the pointer value 0xFFFFFFFF80000001.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))
#define HKEY_USERS ((HKEY)(ULONG_PTR)((LONG)0x80000003))

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
// KEY_READ includes the KEY_QUERY_VALUE and KEY_ENUMERATE_SUB_KEYS bits, and KEY_WRITE includes
// KEY_SET_VALUE and KEY_CREATE_SUB_KEY.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define KEY_WOW64_64KEY 0x0100

// This is the same pointer type that winbase.h declares; C++ allows the repeated typedef, so
// either header may be included first.
typedef struct _SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult);
// cbData is a byte count: a REG_SZ of 5 characters plus its terminator takes 12 bytes.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                              const BYTE* lpData, DWORD cbData);
LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData);
LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// An open key counts in the driver's liveObjects().registryKeys until it is closed here.
LSTATUS WINAPI RegCloseKey(HKEY hKey);

} // extern "C"
