#include <gtest/gtest.h>

#include "SimBusFixture.h"

TEST(Placeholder, Builds) {
  SUCCEED();
}
