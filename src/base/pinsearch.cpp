// The first pin of a direction.
#include "base/pinsearch.h"

namespace {

bool IsUnconnected(IPin* pPin) {
    CComRef<IPin> peer;
    // A failed ConnectedTo and a null peer both mean the pin is free.
    return FAILED(pPin->ConnectedTo(peer.Out())) || !peer;
}

}  // namespace

CComRef<IPin> FindFirstPin(IBaseFilter* pFilter, PIN_DIRECTION dir, PinChoice choice) {
    CComRef<IEnumPins> pins;
    if (FAILED(pFilter->EnumPins(pins.Out())) || !pins) return CComRef<IPin>();
    CComRef<IPin> pin;
    while (pins->Next(1, pin.Out(), nullptr) == S_OK && pin) {
        PIN_DIRECTION pinDir;
        // A pin that cannot tell its direction is skipped, so one failure does not end the search.
        if (FAILED(pin->QueryDirection(&pinDir)) || pinDir != dir) continue;
        // With Any the test short-circuits and the pin is not asked for its peer.
        if (choice == PinChoice::Any || IsUnconnected(pin.Get())) return pin;
    }
    return CComRef<IPin>();
}
