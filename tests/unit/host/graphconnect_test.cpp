// The host graph's connection methods: ConnectDirect, Connect, Disconnect, and the
// synchronous ReconnectEx / Reconnect.
#include "graphtestbase.h"

namespace {

class GraphConnectTest : public GraphTestBase {
protected:
    // The base must run first, since Add needs the graph it creates. The log is cleared last, so a
    // test sees only the lines its own calls cause.
    void SetUp() override {
        GraphTestBase::SetUp();
        m_pOut = Add("src")->AddPin(PINDIR_OUTPUT, "Out");
        m_pIn = Add("sink")->AddPin(PINDIR_INPUT, "In");
        m_log.Clear();
    }

    CFakePin* m_pOut = nullptr;
    CFakePin* m_pIn = nullptr;
};

TEST_F(GraphConnectTest, ConnectDirectAsksTheOutputPinWithTheGivenType) {
    AM_MEDIA_TYPE mt = FakeType(7);
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, m_pIn, &mt));
    EXPECT_EQ((std::vector<std::string>{"Connect src.Out 7", "Receive sink.In 7"}), m_log.Lines());
    EXPECT_EQ(static_cast<IPin*>(m_pIn), m_pOut->Peer());
    EXPECT_EQ(static_cast<IPin*>(m_pOut), m_pIn->Peer());
    EXPECT_EQ(7u, m_pIn->ConnectedTypeId());
}

// A null media type leaves the choice to the output pin, which offers type 1 by default, so
// refusing 1 is enough to make the connection fail. The code for the refusal comes back unchanged.
TEST_F(GraphConnectTest, ConnectDirectPassesRefusalsOn) {
    m_pIn->RefuseType(1);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, m_pGraph->ConnectDirect(m_pOut, m_pIn, nullptr));
    EXPECT_EQ(nullptr, m_pOut->Peer());
    EXPECT_EQ(E_POINTER, m_pGraph->ConnectDirect(nullptr, m_pIn, nullptr));
    EXPECT_EQ(E_POINTER, m_pGraph->ConnectDirect(m_pOut, nullptr, nullptr));
}

// The same refusal that ConnectDirect reports as VFW_E_TYPE_NOT_ACCEPTED becomes
// VFW_E_CANNOT_CONNECT here. Once the output prefers type 2, the same pair connects.
TEST_F(GraphConnectTest, ConnectTriesADirectConnectionOnly) {
    m_pIn->RefuseType(1);
    EXPECT_EQ(VFW_E_CANNOT_CONNECT, m_pGraph->Connect(m_pOut, m_pIn));
    m_pOut->SetPreferredType(2);
    EXPECT_EQ(S_OK, m_pGraph->Connect(m_pOut, m_pIn));
    EXPECT_EQ(2u, m_pIn->ConnectedTypeId());
}

TEST_F(GraphConnectTest, DisconnectBreaksOneEndOnly) {
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, m_pIn, nullptr));
    EXPECT_EQ(S_OK, m_pGraph->Disconnect(m_pIn));
    EXPECT_EQ(nullptr, m_pIn->Peer());
    EXPECT_EQ(static_cast<IPin*>(m_pIn), m_pOut->Peer());
    // The pin is already free by now, which gives S_FALSE. That is still a success code, so a
    // SUCCEEDED check would not tell the two calls apart.
    EXPECT_EQ(S_FALSE, m_pGraph->Disconnect(m_pIn));
    EXPECT_EQ(S_OK, m_pGraph->Disconnect(m_pOut));
    EXPECT_EQ(E_POINTER, m_pGraph->Disconnect(nullptr));
}

TEST_F(GraphConnectTest, ReconnectExDisconnectsBothEndsAndConnectsAgainWithTheNewType) {
    AM_MEDIA_TYPE first = FakeType(3), second = FakeType(4);
    // Whichever end is named, the output pin connects again.
    IPin* ends[] = {m_pOut, m_pIn};
    for (IPin* pEnd : ends) {
        // Each pass starts from type 3, so the 4 found on both pins afterwards can only come from
        // the reconnection.
        ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, m_pIn, &first));
        m_log.Clear();
        ASSERT_EQ(S_OK, m_pGraph->ReconnectEx(pEnd, &second));
        // Synchronous: done when the call returns.
        EXPECT_EQ(4u, m_pOut->ConnectedTypeId());
        EXPECT_EQ(4u, m_pIn->ConnectedTypeId());
        std::vector<std::string> lines = m_log.Lines();
        // Stops the test before lines[0] to lines[3] are read from a vector that is too short.
        ASSERT_EQ(4u, lines.size());
        // Both ends disconnect (the peer of the named pin first), then the output connects.
        EXPECT_EQ(pEnd == m_pOut ? "Disconnect sink.In" : "Disconnect src.Out", lines[0]);
        EXPECT_EQ(pEnd == m_pOut ? "Disconnect src.Out" : "Disconnect sink.In", lines[1]);
        EXPECT_EQ("Connect src.Out 4", lines[2]);
        EXPECT_EQ("Receive sink.In 4", lines[3]);
        // Disconnect frees one end only, so both calls are needed before the next pass can connect
        // the same pins.
        ASSERT_EQ(S_OK, m_pGraph->Disconnect(m_pOut));
        ASSERT_EQ(S_OK, m_pGraph->Disconnect(m_pIn));
    }
}

TEST_F(GraphConnectTest, AFilterCanHaveItsOutputReconnectedWhileItsInputConnects) {
    // mux.Out is connected to sink.In; when src connects to mux.In, the mux has its
    // output reconnected from inside that connection, on the same thread.
    CFakeFilter* pMux = Add("mux");
    CFakePin* pMuxIn = pMux->AddPin(PINDIR_INPUT, "In");
    CFakePin* pMuxOut = pMux->AddPin(PINDIR_OUTPUT, "Out");
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(pMuxOut, m_pIn, nullptr));
    HRESULT hrReconnect = E_FAIL;
    // The callback runs while the outer ConnectDirect is still on the stack, so a graph holding a
    // non-recursive lock across its pin calls would hang here.
    pMuxIn->SetOnConnected([&] {
        pMuxOut->SetPreferredType(6);
        hrReconnect = m_pGraph->ReconnectEx(pMuxOut, nullptr);
    });
    m_log.Clear();
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, pMuxIn, nullptr));
    EXPECT_EQ(S_OK, hrReconnect);
    // The nested reconnection starts only after mux.In has received type 1. Type 6 then goes
    // downstream to the sink, while mux.In keeps type 1.
    EXPECT_EQ((std::vector<std::string>{"Connect src.Out 1", "Receive mux.In 1", "Disconnect sink.In",
                                        "Disconnect mux.Out", "Connect mux.Out 6", "Receive sink.In 6"}),
              m_log.Lines());
    EXPECT_EQ(6u, m_pIn->ConnectedTypeId());
    EXPECT_EQ(1u, pMuxIn->ConnectedTypeId());
}

TEST_F(GraphConnectTest, ReconnectUsesNoMediaType) {
    AM_MEDIA_TYPE first = FakeType(3);
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, m_pIn, &first));
    // The pins are connected with 3, so a 9 afterwards shows that the old type is not reused and
    // the output pin chose again.
    m_pOut->SetPreferredType(9);
    m_log.Clear();
    ASSERT_EQ(S_OK, m_pGraph->Reconnect(m_pIn));
    EXPECT_EQ(9u, m_pIn->ConnectedTypeId());
    EXPECT_EQ(1u, m_log.Starting("Connect src.Out 9").size());
}

TEST_F(GraphConnectTest, ReconnectOfAnUnconnectedPinFails) {
    EXPECT_EQ(VFW_E_NOT_CONNECTED, m_pGraph->Reconnect(m_pOut));
    EXPECT_EQ(VFW_E_NOT_CONNECTED, m_pGraph->ReconnectEx(m_pIn, nullptr));
    EXPECT_EQ(E_POINTER, m_pGraph->ReconnectEx(nullptr, nullptr));
    EXPECT_TRUE(m_log.Starting("Connect").empty());
}

// The old connection is not restored: both ends have let go by the time type 5 is refused, so both
// peers stay null.
TEST_F(GraphConnectTest, ReconnectExReportsARefusedNewType) {
    ASSERT_EQ(S_OK, m_pGraph->ConnectDirect(m_pOut, m_pIn, nullptr));
    m_pIn->RefuseType(5);
    AM_MEDIA_TYPE refused = FakeType(5);
    EXPECT_EQ(VFW_E_TYPE_NOT_ACCEPTED, m_pGraph->ReconnectEx(m_pOut, &refused));
    EXPECT_EQ(nullptr, m_pOut->Peer());
    EXPECT_EQ(nullptr, m_pIn->Peer());
}

}  // namespace
