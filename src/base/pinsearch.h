// Finding a pin of a filter by direction, as an application that connects
// filters by hand does.
#pragma once

#include "platform/comref.h"
#include "platform/platform.h"

enum class PinChoice {
    Any,          // any pin of the direction
    Unconnected,  // only a pin that has no peer (ConnectedTo fails or gives none)
};

// The first pin of pFilter, in its enumeration order, in direction dir that
// choice allows; empty when there is none or the filter gives no enumerator.
CComRef<IPin> FindFirstPin(IBaseFilter* pFilter, PIN_DIRECTION dir, PinChoice choice);
