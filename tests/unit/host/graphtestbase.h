// A fixture for the graph tests: a fresh host graph with its interfaces, and a log
// that the fake filters write to.
#pragma once

#include <gtest/gtest.h>

#include "fakefilter.h"
#include "host/host.h"

class GraphTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                         reinterpret_cast<void**>(&m_pGraph)));
        ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl)));
        ASSERT_EQ(S_OK, m_pGraph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&m_pEvent)));
    }

    void TearDown() override { ReleaseGraph(); }

    // Releases the graph and its interfaces; the graph must go with the last one.
    void ReleaseGraph() {
        if (m_pEvent) m_pEvent->Release();
        if (m_pControl) m_pControl->Release();
        if (m_pGraph) {
            EXPECT_EQ(0u, m_pGraph->Release());
        }
        m_pEvent = nullptr;
        m_pControl = nullptr;
        m_pGraph = nullptr;
    }

    // A new fake filter added to the graph under its own name.
    CFakeFilter* Add(const std::string& name, bool bRenderer = false) {
        CFakeFilter* pFilter = new CFakeFilter(name, &m_log, bRenderer);
        m_owned.push_back(pFilter);
        EXPECT_EQ(S_OK, m_pGraph->AddFilter(pFilter, std::wstring(name.begin(), name.end()).c_str()));
        return pFilter;
    }

    // Releases the test's own references after the graph has gone, checking that
    // nothing else still holds the filters.
    void ReleaseFilters() {
        for (CFakeFilter* pFilter : m_owned) EXPECT_EQ(0u, pFilter->Release()) << pFilter->Name();
        m_owned.clear();
    }

    ~GraphTestBase() override { ReleaseFilters(); }

    CFakeLog m_log;
    std::vector<CFakeFilter*> m_owned;
    IFilterGraph2* m_pGraph = nullptr;
    IMediaControl* m_pControl = nullptr;
    IMediaEvent* m_pEvent = nullptr;
};
