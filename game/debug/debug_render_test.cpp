#include <gtest/gtest.h>
TEST(Placeholder, debug_render_test) {}
