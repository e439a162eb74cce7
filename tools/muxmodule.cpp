// What both platforms share of the multiplexer's module: its version label.
#include "tools/muxmodule.h"

#include "platform/comref.h"
#include "tesselmux/muxguids.h"
#include "tesselmux/muxinterfaces.h"

HRESULT GetMultiplexerVersion(IBaseFilter* pMux, std::string* pLabel) {
    CComRef<IMpeg4MuxVersion> version;
    HRESULT hr = pMux->QueryInterface(IID_IMpeg4MuxVersion, version.OutVoid());
    if (FAILED(hr)) return hr;
    char label[256] = {};
    hr = version->GetVersionLabel(label, sizeof(label));
    if (FAILED(hr)) return hr;
    *pLabel = label;
    return S_OK;
}
