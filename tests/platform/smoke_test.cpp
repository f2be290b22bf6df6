/*
 * Passes once the test program compiles, links and starts; checks no engine behaviour.
 */
#include <gtest/gtest.h>

TEST(Smoke, Builds) { EXPECT_TRUE(true); }
