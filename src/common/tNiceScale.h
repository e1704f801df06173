#pragma once

// The ticks of a chart axis at round values: the step between two ticks is 1, 2, 2.5 or 5 times a power
// of ten, the axis starts and ends on a tick, and the labels carry just the decimals the step needs.
struct tNiceScale {
  double min = 0.0;
  double max = 1.0;
  double step = 0.2;
  int ticks = 6;     // ticks from min to max, both ends included
  int decimals = 1;  // decimals of a tick label

  // The scale that covers lo..hi (either order) with at most maxTicks ticks (at least 2). A span of zero
  // is widened to one unit of the value's own magnitude, so that a constant signal sits mid-axis.
  static tNiceScale For(double lo, double hi, int maxTicks = 6);
  // The smallest step of the form {1, 2, 2.5, 5} x 10^n that is at least rough (rough > 0).
  static double NiceStep(double rough);
  // The decimals a label of a multiple of step needs.
  static int DecimalsOf(double step);
};
