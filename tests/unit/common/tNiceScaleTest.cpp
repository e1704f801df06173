// Axis ticks at round values: the steps, the ends, the tick count and the label decimals.
#include <gtest/gtest.h>

#include <cmath>

#include "common/tNiceScale.h"

namespace {

TEST(tNiceScaleTest, StepsAreOneTwoTwoAndAHalfOrFiveTimesAPowerOfTen) {
  const struct {
    double rough, step;
  } cases[] = {{0.7, 1},   {1, 1},           {1.01, 2},  {2.1, 2.5},   {2.5, 2.5},
               {2.6, 5},   {5.1, 10},        {8.4, 10},  {0.03, 0.05}, {250, 250},
               {7e5, 1e6}, {0.00064, 0.001}, {0.0, 1.0}, {-3.0, 1.0},  {1e-7, 1e-7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rough);
    EXPECT_DOUBLE_EQ(tNiceScale::NiceStep(c.rough), c.step);
  }
}

TEST(tNiceScaleTest, LabelsCarryTheDecimalsOfTheStep) {
  const struct {
    double step;
    int decimals;
  } cases[] = {{100, 0}, {25, 0}, {2.5, 1}, {1, 0}, {0.5, 1}, {0.25, 2}, {0.1, 1}, {0.002, 3}, {0.0025, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(tNiceScale::DecimalsOf(c.step), c.decimals);
  }
}

TEST(tNiceScaleTest, AxesStartAndEndOnRoundTicksAroundTheData) {
  const struct {
    double lo, hi;
    int maxTicks;
    double min, max, step;
    int ticks, decimals;
  } cases[] = {
      // A recording of 35 s and a pressure of -0.4..3.8 bar: no ticks at 8, 17, 26 or 1.7.
      {0, 35, 6, 0, 40, 10, 5, 0},
      {-0.4, 3.8, 6, -1, 4, 1, 6, 0},
      {0, 10, 6, 0, 10, 2, 6, 0},
      {0, 1, 6, 0, 1, 0.2, 6, 1},
      {0, 0.9, 5, 0, 1, 0.25, 5, 2},
      {12.3, 312.3, 6, 0, 400, 100, 5, 0},
      {0.001, 0.0042, 6, 0.001, 0.005, 0.001, 5, 3},
      {-1013.25, -990, 6, -1015, -990, 5, 6, 0},
      {5, -5, 6, -5, 5, 2.5, 5, 1},  // either order
      // A constant signal: one unit of its magnitude around it.
      {1.5, 1.5, 6, 1, 2, 0.2, 6, 1},
      {0, 0, 6, -0.5, 0.5, 0.25, 5, 2},
      {250, 250, 6, 200, 300, 20, 6, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const tNiceScale s = tNiceScale::For(c.lo, c.hi, c.maxTicks);
    EXPECT_NEAR(s.min, c.min, 1e-12);
    EXPECT_NEAR(s.max, c.max, 1e-12);
    EXPECT_DOUBLE_EQ(s.step, c.step);
    EXPECT_EQ(s.ticks, c.ticks);
    EXPECT_EQ(s.decimals, c.decimals);
    // Every tick is a whole multiple of the step, and the data lie within the axis.
    EXPECT_LE(s.ticks, c.maxTicks);
    EXPECT_NEAR(s.min / s.step, std::round(s.min / s.step), 1e-9);
    EXPECT_NEAR(s.min + (s.ticks - 1) * s.step, s.max, 1e-9);
    EXPECT_LE(s.min, std::min(c.lo, c.hi));
    EXPECT_GE(s.max, std::max(c.lo, c.hi));
  }
}

}  // namespace
