#include <gtest/gtest.h>

#include <QCoreApplication>

#include "common/Utils.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  SetDelayScale(0);  // fixed waits of the device procedures cost no time against the simulation
  return RUN_ALL_TESTS();
}
