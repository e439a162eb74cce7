// Basic Win32 scalar types, calling-convention macros and GUIDs for the native build.
// Sizes follow the 32-bit Windows ABI where a byte layout depends on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Gives code written against the Win32 and COM headers the names it needs when those headers are
// absent. The integer aliases are fixed-width, so LONG and DWORD stay at 32 bits even where the
// platform's own long has 64, while LONG_PTR, DWORD_PTR and the handle types follow the pointer
// size. The STDMETHOD macros reduce interface declarations to plain virtual functions.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef int32_t HRESULT;
// The width of wchar_t is the platform's, 4 bytes on Linux, so byte counts must use sizeof(WCHAR)
// and not assume 2.
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef void* HANDLE;
typedef void* HINSTANCE;
typedef void* HMODULE;
typedef void* LPVOID;
typedef LONGLONG REFERENCE_TIME;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDAPI extern "C" HRESULT STDAPICALLTYPE
#define PURE = 0
#define DECLSPEC_UUID(x)

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

// The fields fill 4 + 2 + 2 + 8 = 16 bytes without padding, so comparing raw memory compares
// exactly the fields.
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
