// Win32 base types, handles, geometry records and packing macros, with Windows' sizes on LP64 Linux.
// Wide text is wchar_t on Windows and char16_t here (wchar_t is 4 bytes on Linux): write wide literals
// through TEXT, as a Unicode Windows build does, and never assume which type WCHAR is.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
// CONST becomes const, and FAR and NEAR expand to nothing, like the calling-convention words
// above, so declarations written for Windows compile unchanged.
#define CONST const
#define FAR
#define NEAR

#ifdef _WIN32
// Windows is LLP64: long stays 32-bit, so DWORD, ULONG and LONG are the long types, and printf needs %lu/%ld.
typedef unsigned short WORD;
typedef unsigned short USHORT;
typedef short SHORT;
typedef unsigned long DWORD;
typedef unsigned long ULONG;
typedef long LONG;
typedef wchar_t WCHAR;
#define TEXT(text) L##text
#else
// Linux is LP64 (long is 64-bit): the Windows widths come from the fixed-width types.
typedef std::uint16_t WORD;
typedef std::uint16_t USHORT;
typedef std::int16_t SHORT;
// Fixed 32-bit types rather than unsigned long and long, which are 8 bytes on LP64 and would break
// the Windows record sizes checked further down.
typedef std::uint32_t DWORD;
typedef std::uint32_t ULONG;
typedef std::int32_t LONG;
// TEXT("ab") becomes u"ab", a const char16_t array that converts to LPCWSTR; an L literal would be
// the 4-byte wchar_t and would not.
typedef char16_t WCHAR;
#define TEXT(text) u##text
#endif

// BOOL is an int, so any nonzero value counts as true; a comparison with TRUE matches only 1,
// while a test against FALSE catches every true value.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned char UCHAR;
typedef int INT;
typedef unsigned int UINT;
typedef char CHAR;
typedef float FLOAT;
typedef std::int64_t LONGLONG;
typedef std::uint64_t ULONGLONG;
typedef std::uint64_t DWORD64;
// Pointer-sized, 8 bytes on LP64, so these, and WPARAM, LPARAM and LRESULT built on them, can
// carry a pointer.
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef std::size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef WORD ATOM;
// A COLORREF holds 0x00BBGGRR, with red in the low byte, as RGB below packs it.
typedef DWORD COLORREF;
typedef BYTE BOOLEAN;

typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef const BYTE* LPCBYTE;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef WORD* LPWORD;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef COLORREF* LPCOLORREF;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef void* HGDIOBJ;

// Each handle kind is a pointer to its own struct type, so passing an HWND where an HDC is wanted
// fails to compile, while every handle still compares with nullptr.
#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name

DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HMENU);
DECLARE_HANDLE(HFONT);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HPEN);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HRGN);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HKEY);
DECLARE_HANDLE(HMONITOR);
DECLARE_HANDLE(HDWP);
// These are aliases, not new types: an HMODULE is an HINSTANCE and an HCURSOR is an HICON, so
// either passes where the other is declared.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HKEY* PHKEY;

// GetProcAddress returns this generic function pointer; cast it to the export's real signature
// before calling it.
typedef INT_PTR(WINAPI* FARPROC)();

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define MAX_PATH 260

// right and bottom lie just outside the rectangle: {10, 20, 110, 70} is 100 wide and 50 high.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

// LowPart before HighPart overlays QuadPart's halves on a little-endian host: for QuadPart
// 0x100000002, LowPart is 2 and HighPart is 1.
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(SIZE) == 8, "Win32 geometry records");
// This check covers both branches and fails the build if a long type widens DWORD or LONG, or if
// WCHAR becomes the 4-byte wchar_t.
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WCHAR) == 2, "Win32 integer widths");
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*), "message parameters");

// Arguments pass through DWORD_PTR before masking, so pointers and 64-bit values are accepted:
// LOWORD(0x12345678) is 0x5678 and HIWORD(0x12345678) is 0x1234.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD_PTR)(w)) >> 8) & 0xff))
#define MAKEWORD(a, b)                                                                                       \
    ((WORD)(((BYTE)(((DWORD_PTR)(a)) & 0xff)) | ((WORD)((BYTE)(((DWORD_PTR)(b)) & 0xff))) << 8))
// MAKELONG(0x5678, 0x1234) is 0x12345678. The MAKE...PARAM forms go through DWORD, so
// MAKELPARAM(1, 0xFFFF) is 0xFFFF0001 rather than a negative value; GET_Y_LPARAM recovers the
// signed -1 from it.
#define MAKELONG(a, b)                                                                                       \
    ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))

// Red sits in the low byte: RGB(255, 128, 0) is 0x000080FF, and GetGValue of that is 0x80.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

// An integer id rides in a pointer: MAKEINTRESOURCEW(101) is the pointer value 101. IS_INTRESOURCE
// tells ids from strings only by whether every bit above the low 16 is zero.
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
