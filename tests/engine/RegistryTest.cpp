/*
 * Checks the registry that maps kind names to the functions creating topics, and the do-nothing
 * defaults of tCustomTopic. Initialize and Finalize surround each fixture test, so kinds
 * registered in one are not carried into the next.
 */
#include <gtest/gtest.h>

#include "engine/vdrEngine.h"
#include "tests/engine/RecordingTopic.h"

namespace vindra {
namespace {

// Overrides nothing, so it shows the base class's behaviour and gives a creator distinct from
// RecordingTopic's.
class OtherTopic : public tCustomTopic {
 public:
  using tCustomTopic::tCustomTopic;
};

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override { vdrEngine::Initialize(); }
  void TearDown() override { vdrEngine::Finalize(); }
};

TEST_F(RegistryTest, KindsAreFoundWithoutRegardToCaseAndNotReplaced) {
  EXPECT_EQ(RegisterTopicKind("RTF", CreateTopicOf<test::RecordingTopic>), 0);
  EXPECT_EQ(RegisterTopicKind("HTML", CreateTopicOf<test::RecordingTopic>), 0);
  // Differs from HTML in case alone, so it is refused with -1 and the first creator stays in
  // place.
  EXPECT_EQ(RegisterTopicKind("html", CreateTopicOf<OtherTopic>), -1);
  for (const char* name : {"rtf", "Rtf", "RTF", "hTmL"}) EXPECT_EQ(FindTopicKind(name), CreateTopicOf<test::RecordingTopic>) << name;
  EXPECT_EQ(FindTopicKind(""), nullptr);
  EXPECT_EQ(FindTopicKind("IB"), nullptr);
  // Listed as first registered, in the registry's order; the refused one is not among them.
  EXPECT_EQ(RegisteredTopicKinds(), (std::vector<std::string>{"HTML", "RTF"}));
}

TEST_F(RegistryTest, ManyKindsStaySortedForBisection) {
  // Registered out of order, in mixed case and with one non-ASCII name, so a wrong insertion place
  // would make some lookup miss.
  const char* names[] = {"Zeta", "alpha", "Mu", "beta", "ЯКод", "omega", "Delta"};
  for (const char* n : names) ASSERT_EQ(RegisterTopicKind(n, CreateTopicOf<OtherTopic>), 0);
  for (const char* n : names) EXPECT_NE(FindTopicKind(n), nullptr) << n;
  EXPECT_EQ(FindTopicKind("Gamma"), nullptr);
}

TEST_F(RegistryTest, BaseOperationsDoNothing) {
  OtherTopic topic("Codes.dsc");
  tVindraEngine engine("/nonexistent/desc.ini");
  EXPECT_EQ(topic.Show(engine, ""), 0);
  EXPECT_EQ(topic.ShowAddress(engine, "http://x"), 0);
  EXPECT_EQ(topic.GetTitle(), "");
  EXPECT_EQ(engine.CurrentTopic(), nullptr);
}

}  // namespace
}  // namespace vindra
