// Rounding to the nearest integer, a half going to the even neighbour.
#include <gtest/gtest.h>

#include "core/text.h"

namespace quendril {
namespace {

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbourOnBothSides) {
  struct Case {
    double value;
    long expected;
  } cases[] = {{0.0, 0},   {0.5, 0},   {1.5, 2},    {2.5, 2},   {3.5, 4},      {2.49, 2},  {2.51, 3},
               {4.0, 4},   {-0.5, 0},  {-1.5, -2},  {-2.5, -2}, {-3.5, -4},    {-2.7, -3}, {-2.2, -2},
               {3.5 + 1e-9, 4}, {2.5 + 1e-9, 3}, {1e15 + 0.5, 1000000000000000}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace quendril
