// Registration data and entry points: the server and the filter in the default
// DirectShow category (base registration), then the filter in its own category.
#include "filter/registration.h"

#include "base/dllsetup.h"
#include "filter/mpeg4mux.h"
#include "input/inputpintypes.h"
#include "tesselmux/muxguids.h"

const WCHAR g_wszMpeg4MuxName[] = L"Corvane(Tessel) MPEG-4 Multiplexer";
const WCHAR g_wszMpeg4FilterCategory[] = L" Corvane MPEG4 Filters";

namespace {

const AMOVIESETUP_MEDIATYPE kOutputPinTypes[] = {
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_Mpeg4MuxStream},
};

WCHAR kInputName[] = L"Input";
WCHAR kOutputName[] = L"Output";

const AMOVIESETUP_PIN kPins[] = {
    // name, rendered, output, zero, many, connects to filter, to pin, types
    {kInputName, FALSE, FALSE, FALSE, TRUE, &GUID_NULL, L"Output", INPUT_PIN_TYPE_COUNT, g_InputPinTypes},
    {kOutputName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, L"Input", 1, kOutputPinTypes},
};

// Registers (or unregisters) every template's filter in the filter's own category;
// the result of the last call, or hrNone when no template has setup data.
HRESULT RegisterInCategory(IFilterMapper2* pMapper, bool bRegister, HRESULT hrNone) {
    HRESULT hr = hrNone;
    for (int i = 0; i < g_cTemplates; ++i) {
        const AMOVIESETUP_FILTER* pSetup = g_Templates[i].m_pAMovieSetup_Filter;
        if (!pSetup) continue;
        if (bRegister) {
            REGFILTER2 rf2 = {};
            rf2.dwVersion = 1;
            rf2.dwMerit = MUX_MERIT;
            rf2.cPins = pSetup->nPins;
            rf2.rgPins = pSetup->lpPin;
            hr = pMapper->RegisterFilter(*pSetup->clsID, pSetup->strName, nullptr, &CLSID_Mpeg4FilterCategory,
                                         pSetup->strName, &rf2);
        } else {
            hr = pMapper->UnregisterFilter(&CLSID_Mpeg4FilterCategory, pSetup->strName, *pSetup->clsID);
        }
    }
    return hr;
}

IFilterMapper2* CreateMapper(HRESULT* phr) {
    IFilterMapper2* pMapper = nullptr;
    *phr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                            reinterpret_cast<void**>(&pMapper));
    return SUCCEEDED(*phr) ? pMapper : nullptr;
}

}  // namespace

const AMOVIESETUP_FILTER g_Mpeg4MuxSetup = {&CLSID_Mpeg4Mux, g_wszMpeg4MuxName, MUX_MERIT, 2, kPins};

CFactoryTemplate g_Templates[] = {
    {g_wszMpeg4MuxName, &CLSID_Mpeg4Mux, CMpeg4Mux::CreateInstance, nullptr, &g_Mpeg4MuxSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() {
    HRESULT hr = AMovieDllRegisterServer2(TRUE);
    if (FAILED(hr)) return hr;
    IFilterMapper2* pMapper = CreateMapper(&hr);
    if (!pMapper) return hr;
    hr = pMapper->CreateCategory(CLSID_Mpeg4FilterCategory, MUX_MERIT, g_wszMpeg4FilterCategory);
    hr = RegisterInCategory(pMapper, true, hr);
    pMapper->Release();
    return hr;
}

STDAPI DllUnregisterServer() {
    HRESULT hr;
    if (IFilterMapper2* pMapper = CreateMapper(&hr)) {
        RegisterInCategory(pMapper, false, S_OK);
        pMapper->Release();
    }
    return AMovieDllRegisterServer2(FALSE);
}
