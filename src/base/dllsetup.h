// Registration of the module's classes: the COM server keys of every template and
// every template's filter in the default DirectShow filter category.
#pragma once

#include "platform/platform.h"

// bRegister true: for every template writes CLSID\{clsid} (default value: the
// template's name), its InprocServer32 key (default value: this module's path,
// ThreadingModel "Both"), then registers each filter that has setup data with
// IFilterMapper2 in CLSID_LegacyAmFilterCategory; the first failure is returned.
// bRegister false: removes the filters from that category (failures ignored), then
// deletes the server keys; S_OK unless a key could not be deleted.
HRESULT AMovieDllRegisterServer2(BOOL bRegister);
