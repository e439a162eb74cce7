// The non-system DLL that the decorated-exports module imports.
#include "platform/platform.h"

__declspec(dllexport) HRESULT DecoratedHelperResult() { return S_OK; }
