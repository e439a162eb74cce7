// The COM interfaces and run-time functions that the project uses, for the native build.
// CoCreateInstance is provided by the native host (src/host).
#pragma once

#include "hresult.h"
#include "types.h"

// Callers reach these methods by their position in the virtual table, so the order of declaration
// is part of each interface here. A virtual destructor would add table entries and shift the
// methods of derived interfaces; an object is instead destroyed by its own Release when the count
// reaches zero.
struct IUnknown {
    // On success the pointer stored in *ppv carries a reference that the caller releases.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
typedef IUnknown* LPUNKNOWN;

struct IClassFactory : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

struct IPersist : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* pClassID) = 0;
};

// Byte streams, for persistence (IPersistStream). Only the members the project
// uses are given to the 64-bit integers.
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};
struct ULARGE_INTEGER {
    ULONGLONG QuadPart;
};
// Left incomplete: Stat takes just a pointer to it, so the declaration compiles without the
// members.
struct STATSTG;
enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

struct ISequentialStream : IUnknown {
    // A read can deliver fewer bytes than asked for, so the count in *pcbRead matters as well as
    // the result.
    virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                             ULARGE_INTEGER* pcbWritten) = 0;
    virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};

struct IPersistStream : IPersist {
    // The answer is S_OK for changed and S_FALSE for unchanged. Both are success codes, so
    // SUCCEEDED cannot tell them apart.
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* pStm) = 0;
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* pStm, BOOL fClearDirty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* pcbSize) = 0;
};

// Automation is not used natively; the dual interfaces keep their four slots.
struct IDispatch : IUnknown {
    // With three methods from IUnknown and four here, the first method of a derived interface is
    // the eighth in its table. Dropping these would move the methods of IMediaControl and
    // IMediaEvent.
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT iTInfo, DWORD lcid, void** ppTInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT cNames, DWORD lcid, LONG* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invoke(LONG id, REFIID riid, DWORD lcid, WORD flags, void* params,
                                             void* result, void* excepInfo, UINT* argErr) = 0;
};

struct IMoniker;
struct IBindCtx;
struct IEnumMoniker;

// CLSCTX_ALL is the three bits named here (0x7) plus 0x10, COM's bit for remote servers.
enum CLSCTX { CLSCTX_INPROC_SERVER = 0x1, CLSCTX_INPROC_HANDLER = 0x2, CLSCTX_LOCAL_SERVER = 0x4, CLSCTX_ALL = 0x17 };
#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

extern "C" {
// Memory that passes from callee to caller through an interface, such as a format block, comes
// from here, so that the receiver can free it with CoTaskMemFree without knowing who made it.
void* CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(void* pv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, void** ppv);
// Each successful call, S_FALSE included, is balanced by one CoUninitialize on the same thread.
HRESULT CoInitializeEx(void* reserved, DWORD coinit);
void CoUninitialize();
}
