// Statistics sums and the ownership of the attached callback.
#include "engine/muxstatistics.h"

void CMuxStatistics::Reset() {
    m_TotalBits.store(0);
    m_SampleCount.store(0);
}

HRESULT CMuxStatistics::AddSample(LONGLONG bits) {
    m_TotalBits.fetch_add(static_cast<ULONGLONG>(bits));
    m_SampleCount.fetch_add(1);
    return S_OK;
}

CMuxStatistics::~CMuxStatistics() { delete m_pStatsCallback.load(); }
