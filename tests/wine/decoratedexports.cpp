// A module that the export and import check must refuse: it exports the four COM
// server entry points under their decorated stdcall names and imports a DLL of
// its own (decoratedhelper.cpp), not a system DLL.
#include "platform/platform.h"

__declspec(dllimport) HRESULT DecoratedHelperResult();

extern "C" {
__declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_OK; }
__declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID, REFIID, void** ppv) {
    *ppv = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
__declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() { return DecoratedHelperResult(); }
__declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() { return S_OK; }
}
