// g_Templates and g_cTemplates of the base test program.
#include "testtemplates.h"

namespace {

// Serves both as the object of the working table entry and as the one CreateFailing returns beside
// its error. A non-null pUnk makes it part of an aggregate.
class CFactoryObject : public CUnknown, public IPersist {
public:
    explicit CFactoryObject(IUnknown* pUnk) : CUnknown(L"CFactoryObject", pUnk) {}
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (ppv && IsEqualGUID(riid, IID_IPersist)) return GetInterface(static_cast<IPersist*>(this), ppv);
        return CUnknown::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP GetClassID(CLSID* pClassID) override {
        *pClassID = CLSID_FactoryObject;
        return S_OK;
    }
};

CUnknown* CreateFactoryObject(IUnknown* pUnk, HRESULT* /*phr*/) { return new CFactoryObject(pUnk); }

// Leaves the status untouched, so the null return is the only sign that nothing was made.
CUnknown* CreateNothing(IUnknown*, HRESULT*) { return nullptr; }

// Gives back an error and an object together, so the caller must act on the status and still
// dispose of the object.
CUnknown* CreateFailing(IUnknown* pUnk, HRESULT* phr) {
    *phr = E_FAIL;
    return new CFactoryObject(pUnk);
}

// Copies the CLSID, so the record does not depend on the caller's pointer.
void InitRoutine(BOOL bLoading, const CLSID* rclsid) { g_InitCalls.push_back({bLoading != FALSE, *rclsid}); }

const AMOVIESETUP_MEDIATYPE kPinTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
// Writable arrays, because the name member of AMOVIESETUP_PIN is a pointer to non-const
// characters.
WCHAR kInputName[] = L"In";
WCHAR kOutputName[] = L"Out";
const AMOVIESETUP_PIN kPins[] = {
    {kInputName, FALSE, FALSE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kPinTypes},
    {kOutputName, FALSE, TRUE, FALSE, FALSE, &GUID_NULL, nullptr, 1, kPinTypes},
};

}  // namespace

// The extern declarations in the header give these constants external linkage; without them, const
// at namespace scope would keep them local to this file.
const WCHAR kFactoryObjectName[] = L"Base test object";
const AMOVIESETUP_FILTER g_FactoryObjectSetup = {&CLSID_FactoryObject, kFactoryObjectName, MERIT_DO_NOT_USE, 2, kPins};
// A pin count of 1 takes just the first element of kPins, the input.
const AMOVIESETUP_FILTER g_SetupFilterSetup = {&CLSID_SetupFilter, L"Base test setup filter", MERIT_UNLIKELY, 1, kPins};
std::vector<InitCall> g_InitCalls;

CFactoryTemplate g_Templates[] = {
    {kFactoryObjectName, &CLSID_FactoryObject, CreateFactoryObject, InitRoutine, &g_FactoryObjectSetup},
    {L"Nothing", &CLSID_FactoryNothing, CreateNothing, nullptr, nullptr},
    {L"Failing", &CLSID_FactoryFailing, CreateFailing, nullptr, nullptr},
};
// Computed from the array, so it follows added or removed entries; now 3.
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
