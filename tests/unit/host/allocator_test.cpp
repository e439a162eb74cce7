// CoCreateInstance of the tm_host library: CLSID_MemoryAllocator comes from the base
// classes' memory allocator, every other class from the host's class table.
#include <gtest/gtest.h>

#include "host/host.h"

namespace {

// Objects are created through CoCreateInstance and judged by what they answer: the allocator by
// the buffer size it grants and by its reference counts, the filter graph by being created and
// released. The failing calls then cover a null result pointer and an interface the allocator
// lacks.
TEST(HostAllocatorTest, MemoryAllocatorIsCreatedAndGrantsTheAskedBuffer) {
    IMemAllocator* pAllocator = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                                     reinterpret_cast<void**>(&pAllocator)));
    ASSERT_NE(nullptr, pAllocator);
    ALLOCATOR_PROPERTIES request = {1, 4000000, 1, 0}, actual = {};
    EXPECT_EQ(S_OK, pAllocator->SetProperties(&request, &actual));
    EXPECT_EQ(1, actual.cBuffers);
    EXPECT_EQ(4000000, actual.cbBuffer);
    EXPECT_EQ(2u, pAllocator->AddRef());
    EXPECT_EQ(1u, pAllocator->Release());
    EXPECT_EQ(0u, pAllocator->Release());
}

TEST(HostAllocatorTest, OtherClassesStillComeFromTheClassTable) {
    IFilterGraph2* pGraph = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2,
                                     reinterpret_cast<void**>(&pGraph)));
    EXPECT_EQ(0u, pGraph->Release());
    // Starts as a non-null value that is never dereferenced, so the null expected at the end shows
    // that the failed call cleared it.
    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator, nullptr));
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IPin, &pv));
    EXPECT_EQ(nullptr, pv);
}

}  // namespace
