// Reading a filter's pins for the host's graph. A filter's pin enumerator may answer
// VFW_E_ENUM_OUT_OF_SYNC when pins come or go while it is read; the snapshot then
// starts again from the beginning.
#pragma once

#include <vector>

#include "platform/platform.h"

// Every pin of the filter, each with one reference the caller releases (ReleasePins).
// Empty when the filter gives no enumerator or its pins keep changing.
std::vector<IPin*> SnapshotPins(IBaseFilter* pFilter);

// Releases the pins of a snapshot and empties it.
void ReleasePins(std::vector<IPin*>* pPins);
