// Filter setup data: the registration records a filter module describes its
// filters with (the REGFILTER-style pin and media type records), and the step
// that registers one filter through the filter mapper.
#pragma once

#include "platform/platform.h"

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

// Registers (bRegister true) or unregisters one filter with the filter mapper
// pMapper in the category pCategory, under the instance name pInstance (null: the
// class id). The setup record becomes a version 1 REGFILTER2.
HRESULT RegisterFilterSetup(IFilterMapper2* pMapper, const AMOVIESETUP_FILTER* pSetup, const CLSID* pCategory,
                            const WCHAR* pInstance, bool bRegister);

// The same with a mapper created through CoCreateInstance(CLSID_FilterMapper2),
// in the default DirectShow filter category (CLSID_LegacyAmFilterCategory).
HRESULT RegisterFilterSetupDefault(const AMOVIESETUP_FILTER* pSetup, bool bRegister);
