// Progress reports: an operation of many steps reports a few hundred times
// and always its end.
#include "host/rtl/Progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TSeen {
  std::string Subject;
  long long Done;
  bool Finished;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgressHandler([this](const TProgress& p) {
      FSeen.push_back({std::string(p.Subject), p.Done, p.Finished});
    });
  }
  void TearDown() override { SetProgressHandler({}); }
  std::vector<TSeen> FSeen;
};

TEST_F(ProgressTest, StepsReportAFewHundredTimesAndTheEnd) {
  {
    TProgressSteps steps("Saving", "t.txt", 1'000'000);
    for (long long n = 1; n <= 1'000'000; ++n) steps.Step(n);
  }
  ASSERT_FALSE(FSeen.empty());
  EXPECT_LE(FSeen.size(), 260u);
  EXPECT_GE(FSeen.size(), 250u);
  EXPECT_TRUE(FSeen.back().Finished);
  EXPECT_EQ(FSeen.back().Done, 1'000'000);
  for (std::size_t i = 1; i + 1 < FSeen.size(); ++i) EXPECT_LT(FSeen[i - 1].Done, FSeen[i].Done);

  // An operation that ends early still reports its end; a small one each step.
  FSeen.clear();
  {
    TProgressSteps steps("Saving", "t.txt", 3);
    steps.Step(1);
  }
  ASSERT_EQ(FSeen.size(), 2u);
  EXPECT_FALSE(FSeen[0].Finished);
  EXPECT_TRUE(FSeen[1].Finished);
}

TEST_F(ProgressTest, NothingWithoutAHandlerAtTheStart) {
  SetProgressHandler({});
  TProgressSteps steps("Saving", "t.txt", 10);
  SetUp();  // a handler that comes later sees nothing of this operation
  steps.Step(5);
  EXPECT_TRUE(FSeen.empty());
}

}  // namespace
