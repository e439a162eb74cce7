// IEnumFilters over a snapshot of a graph's filters. The enumerator holds one
// reference on each filter of the snapshot and releases them when it goes.
#pragma once

#include <vector>

#include "platform/platform.h"

// Makes an enumerator over the filters (each gets AddRef'd) positioned at the first;
// *ppEnum holds one reference. E_POINTER for a null ppEnum.
HRESULT CreateFilterEnumerator(const std::vector<IBaseFilter*>& filters, IEnumFilters** ppEnum);
