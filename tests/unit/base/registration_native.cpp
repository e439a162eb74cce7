// Default-category checks against the recording mapper (native build).
#include "fakemapper.h"
#include "registration.h"

namespace {

// Answers both registration checks from the list kept by the CFakeMapper singleton: Find picks the
// first entry matching filter and category, or null.
const MapperRegistration* Find(REFCLSID clsidFilter) {
    for (const MapperRegistration& reg : CFakeMapper::Instance().m_Registered)
        if (IsEqualGUID(reg.clsidFilter, clsidFilter) && IsEqualGUID(reg.category, CLSID_LegacyAmFilterCategory))
            return &reg;
    return nullptr;
}

}  // namespace

bool IsInDefaultCategory(REFCLSID clsidFilter) { return Find(clsidFilter) != nullptr; }

bool RegisteredWith(REFCLSID clsidFilter, DWORD dwMerit, ULONG cPins) {
    const MapperRegistration* pReg = Find(clsidFilter);
    // The null test comes first, so an unregistered filter gives false and is never dereferenced.
    return pReg && pReg->dwVersion == 1 && pReg->dwMerit == dwMerit && pReg->cPins == cPins && pReg->rgPins;
}
