/*
 * Checks on one thread that the flag starts false and returns the last value set.
 */
#include "app/busy_flag.h"

#include <gtest/gtest.h>

namespace {

TEST(BusyFlag, StartsFalseAndHoldsWhatWasSet) {
  app::BusyFlag busy;
  EXPECT_FALSE(busy.get());
  busy.set(true);
  EXPECT_TRUE(busy.get());
  busy.set(false);
  EXPECT_FALSE(busy.get());
}

}  // namespace
