// DllCanUnloadNow of the loaded module: S_OK only while no object of the module is
// alive and no class factory is locked.
#include <gtest/gtest.h>

#include "comapartment.h"
#include "modulefile.h"
#include "platform/comref.h"
#include "tesselmux/muxguids.h"

namespace {

// Each test gets a freshly built fixture with its own hold on the module, and compares
// CanUnloadNow before and after it drops a reference or lock.
class ModuleUnload : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_apartment.Result(), S_OK);
        ASSERT_TRUE(m_module.IsValid()) << "LoadLibrary " << GetLastError();
        // With this baseline, a later S_FALSE can be put down to what the test itself created.
        ASSERT_EQ(m_module.CanUnloadNow(), S_OK) << "no object alive at the start";
    }
    HRESULT GetFactory(CComRef<IClassFactory>* pFactory) {
        return m_module.GetClassObject(CLSID_Mpeg4Mux, IID_IClassFactory, pFactory->OutVoid());
    }

    // Declared before the module, so it is constructed first and destroyed last: the module is let
    // go while the apartment still exists.
    ComApartment m_apartment;
    LoadedMuxModule m_module;
};

TEST_F(ModuleUnload, FilterFromTheModuleKeepsItLoaded) {
    CComRef<IClassFactory> factory;
    ASSERT_EQ(GetFactory(&factory), S_OK);
    CComRef<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.OutVoid()), S_OK);
    // The count of 0 shows the factory is gone, so the S_FALSE that follows is due to the filter
    // alone.
    EXPECT_EQ(factory.Reset(), 0u);
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(filter.Reset(), 0u);
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}

TEST_F(ModuleUnload, FilterFromCoCreateInstanceLivesInTheLoadedModule) {
    CComRef<IBaseFilter> filter;
    ASSERT_EQ(CoCreateInstance(CLSID_Mpeg4Mux, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.OutVoid()), S_OK);
    // The first pointer in a COM object is its vtable. An address inside m_module proves that COM
    // used this very copy of the DLL, whose CanUnloadNow is asked next.
    EXPECT_TRUE(m_module.Holds(*reinterpret_cast<void**>(filter.Get()))) << "vtable in the loaded module";
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    // The output pin counts on the filter: held past the filter's last reference of
    // its own, it keeps the object alive.
    CComRef<IPin> pin;
    ASSERT_EQ(filter->FindPin(L"Output", pin.Out()), S_OK);
    filter.Reset();
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(pin.Reset(), 0u);
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}

TEST_F(ModuleUnload, HeldFactoryKeepsItLoaded) {
    CComRef<IClassFactory> factory;
    ASSERT_EQ(GetFactory(&factory), S_OK);
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    EXPECT_EQ(factory.Reset(), 0u);
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}

TEST_F(ModuleUnload, LockedServerKeepsItLoadedWithoutAFactory) {
    CComRef<IClassFactory> factory;
    ASSERT_EQ(GetFactory(&factory), S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    // The factory's reference goes while its lock stays, so only the lock can account for S_FALSE.
    // The lock belongs to the server and not to one factory object, which is why a second factory
    // can undo it below.
    factory.Reset();
    EXPECT_EQ(m_module.CanUnloadNow(), S_FALSE);
    ASSERT_EQ(GetFactory(&factory), S_OK);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}

TEST_F(ModuleUnload, OffersOnlyItsOwnClassThroughFactoryInterfaces) {
    CComRef<IUnknown> object;
    EXPECT_EQ(m_module.GetClassObject(CLSID_FilterGraph, IID_IClassFactory, object.OutVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(object);
    // Here the class is right but a factory has no such interface. The reference stays empty after
    // both refusals and is used again for the request that succeeds.
    EXPECT_EQ(m_module.GetClassObject(CLSID_Mpeg4Mux, IID_IBaseFilter, object.OutVoid()), E_NOINTERFACE);
    EXPECT_FALSE(object);
    ASSERT_EQ(m_module.GetClassObject(CLSID_Mpeg4Mux, IID_IUnknown, object.OutVoid()), S_OK);
    EXPECT_EQ(object.Reset(), 0u);
    // Neither the two refused requests nor the released factory may leave a count behind.
    EXPECT_EQ(m_module.CanUnloadNow(), S_OK);
}

}  // namespace
