#include <gtest/gtest.h>
TEST(Placeholder, debug_test) {}
