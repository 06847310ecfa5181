#include <gtest/gtest.h>

#include "ScopeData.h"

TEST(ScopeData, LookupsByIdentifierAndMountType)
{
    EXPECT_EQ(ScopeData::numScopeTypes(), 59);
    EXPECT_EQ(ScopeData::numReadoutRates(), 7);
    EXPECT_EQ(ScopeData::numMountTypes(), 6);
    EXPECT_EQ(ScopeData::getScopeName(5).value_or(""), "Astro-Physics GTO");
    EXPECT_EQ(ScopeData::getScopeConnectionType(1000), 4u);
    EXPECT_EQ(ScopeData::getMountName(5).value_or(""), "Alt-Az. GoTo");
    EXPECT_FALSE(ScopeData::getMountName(6));
    // Identifiers the telescope dispatches on that have no table row.
    for (int id : {29, 92, 93}) {
        EXPECT_FALSE(ScopeData::getScopeName(id)) << id;
        EXPECT_EQ(ScopeData::getScopeConnectionType(id), 0u) << id;
    }
}

TEST(ScopeData, RowsForConnectionAndMaker)
{
    const auto network = ScopeData::getScopeTypesForConnectionType(2);
    EXPECT_EQ(network.size(), 56u);  // all but the demo, Alpaca and INDI rows
    for (const auto& row : network) EXPECT_TRUE(row.identifier != 100 && row.identifier < 1000);

    const auto serial = ScopeData::getScopeTypesForConnectionType(1);
    EXPECT_EQ(serial.front().identifier, 100);
    for (size_t i = 1; i < serial.size(); i++) EXPECT_EQ(serial[i].connectionMask, 19u);
    const auto adapter = ScopeData::getScopeTypesForConnectionType(16);
    EXPECT_EQ(adapter.size(), serial.size() - 1);

    const auto meade = ScopeData::getScopeTypesForManufacturerName("MEADE");
    ASSERT_EQ(meade.size(), 12u);
    EXPECT_EQ(meade.front().identifier, 1);
    EXPECT_EQ(meade[6].identifier, 12);  // table order, not identifier order
    EXPECT_EQ(meade.back().identifier, 41);
}
