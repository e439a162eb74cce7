// A fixture with two test filters: "upstream" holding one CTestOutputPin and
// "downstream" holding one CTestInputPin; both are disconnected and released at
// the end, and every reference taken during a test must have been given back.
#pragma once

#include <gtest/gtest.h>

#include "testpins.h"

class PinPairTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects Out to In with pmt (may be null); the result of IPin::Connect.
    HRESULT Connect(const AM_MEDIA_TYPE* pmt = nullptr);
    // Lets both pins accept the subtypes numbered in accepted.
    void AcceptEverywhere(std::initializer_list<int> accepted);

    IPin* OutPin() { return static_cast<IPin*>(m_pOut); }
    IPin* InPin() { return static_cast<IPin*>(m_pIn); }
    IBaseFilter* Upstream() { return static_cast<IBaseFilter*>(m_pUpstream); }
    IBaseFilter* Downstream() { return static_cast<IBaseFilter*>(m_pDownstream); }

    CPinTestFilter* m_pUpstream = nullptr;
    CPinTestFilter* m_pDownstream = nullptr;
    CTestOutputPin* m_pOut = nullptr;
    CTestInputPin* m_pIn = nullptr;
};
