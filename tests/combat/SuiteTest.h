// One test suite spread over several files, each with a fixture of its own: gtest holds a suite to
// one fixture type, so these cases register under the plain test's type id.
#pragma once

#include <gtest/gtest.h>

#define SUITE_TEST(suite, name, fixture) GTEST_TEST_(suite, name, fixture, ::testing::internal::GetTestTypeId())
