#include "app/GaugeResult.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace ovg {
namespace {

// A record's identity is a version 4 UUID and never repeats, from one
// thread or from the several a command line runs its gauges on.
TEST(RecordId, IsAVersion4UuidThatDoesNotRepeatAcrossThreads) {
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(NewRecordId());
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const auto& ids : made) {
    for (const auto& id : ids) {
      ASSERT_TRUE(std::regex_match(id, uuid)) << id;
      ASSERT_TRUE(seen.insert(id).second) << "twice: " << id;
    }
  }
}

// Concluding gives a record its identity once: a result concluded again (a
// busy gauge's retry ends the same result) keeps it.
TEST(RecordId, IsGivenWhenARunIsConcludedAndKept) {
  GaugeResult result;
  EXPECT_TRUE(result.recordId.empty());
  result.Conclude(ResultKind::Busy, "held");
  const std::string first = result.recordId;
  EXPECT_EQ(first.size(), 36u);
  result.Conclude(ResultKind::Updated, "OK");
  EXPECT_EQ(result.recordId, first);
}

}  // namespace
}  // namespace ovg
