// The two-filter fixture of the connection tests.
#include "pinpair.h"

// Builds two filters with one pin each, keeps one reference per filter and leaves the pins
// unconnected; a test fills both accept lists alike and then connects.
void PinPairTest::SetUp() {
    m_pUpstream = new CPinTestFilter();
    m_pUpstream->AddRef();
    m_pDownstream = new CPinTestFilter();
    m_pDownstream->AddRef();
    m_pOut = new CTestOutputPin(m_pUpstream, m_pUpstream->Lock(), L"Out");
    m_pUpstream->AddPin(m_pOut);
    m_pIn = new CTestInputPin(m_pDownstream, m_pDownstream->Lock(), L"In");
    m_pDownstream->AddPin(m_pIn);
}

void PinPairTest::TearDown() {
    // Stopping comes first because a DirectShow pin refuses to disconnect while its filter is
    // active. The zero counts then expose leaked references.
    Upstream()->Stop();
    Downstream()->Stop();
    OutPin()->Disconnect();
    InPin()->Disconnect();
    EXPECT_EQ(m_pUpstream->Release(), 0u);
    EXPECT_EQ(m_pDownstream->Release(), 0u);
}

HRESULT PinPairTest::Connect(const AM_MEDIA_TYPE* pmt) { return OutPin()->Connect(InPin(), pmt); }

void PinPairTest::AcceptEverywhere(std::initializer_list<int> accepted) {
    for (int n : accepted) {
        m_pOut->m_Types.accepted.push_back(TestSubtype(n));
        m_pIn->m_Types.accepted.push_back(TestSubtype(n));
    }
}
