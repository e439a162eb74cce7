// Snapshots of a filter's pins.
#include "host/graphpins.h"

namespace {

// Reads a filter's pins one by one into a vector that owns a reference to each, starting over when
// the enumerator reports a change.
const int kMaxAttempts = 16;  // restarts allowed while the pin set keeps changing

}  // namespace

void ReleasePins(std::vector<IPin*>* pPins) {
    for (IPin* pPin : *pPins) pPin->Release();
    pPins->clear();
}

std::vector<IPin*> SnapshotPins(IBaseFilter* pFilter) {
    std::vector<IPin*> pins;
    IEnumPins* pEnum = nullptr;
    if (FAILED(pFilter->EnumPins(&pEnum)) || !pEnum) return pins;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        IPin* pPin = nullptr;
        HRESULT hr;
        while ((hr = pEnum->Next(1, &pPin, nullptr)) == S_OK && pPin) pins.push_back(pPin);
        if (hr != VFW_E_ENUM_OUT_OF_SYNC) break;
        // Releasing before the restart avoids leaked references and duplicate pins, and leaves the
        // result empty after the last attempt.
        ReleasePins(&pins);
        pEnum->Reset();
    }
    pEnum->Release();
    return pins;
}
