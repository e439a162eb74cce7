// ApartmentTest: the fixture of test cases that run in the COM apartment.
#pragma once

#include <gtest/gtest.h>

#include "comapartment.h"

// A test fixture whose cases run in the apartment; a case fails at once when it
// cannot be entered. Base is testing::Test or testing::TestWithParam<...>.
template <typename Base = testing::Test>
class ApartmentTest : public Base {
protected:
    void SetUp() override { ASSERT_EQ(m_apartment.Result(), S_OK); }
    ComApartment m_apartment;
};
