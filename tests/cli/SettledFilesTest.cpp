// The rule that says when a watched file is ready: its size and time unchanged for the settle time.
#include <gtest/gtest.h>

#include "cli/WatchFolder.h"

namespace {

using namespace std::chrono_literals;
using cli::TFileLook;
using TLooks = std::map<std::string, TFileLook>;

TEST(SettledFiles, AFileIsHandedOutOnceForEachLookItSettlesAt) {
  cli::TSettledFiles settled(1s);
  const auto start = cli::TSettledFiles::TClock::time_point{};
  // Each step: the time, the listing, the files expected ready.
  struct TStep {
    std::chrono::milliseconds at;
    TLooks listing;
    std::vector<std::string> ready;
  };
  const std::vector<TStep> steps = {
      {0ms, {{"grow", {10, 1}}, {"gone", {5, 1}}, {"old", {7, 1}}}, {}},
      // Growing every half second: never still for the settle time.
      {500ms, {{"grow", {20, 2}}, {"gone", {5, 1}}, {"old", {7, 1}}}, {}},
      {1000ms, {{"grow", {30, 3}}, {"old", {7, 1}}, {"renamed", {5, 1}}}, {"old"}},
      {1500ms, {{"grow", {30, 3}}, {"old", {7, 1}}, {"renamed", {5, 1}}}, {}},
      // A new time alone is a change too (a file rewritten at its size).
      {2000ms, {{"grow", {30, 4}}, {"old", {7, 1}}, {"renamed", {5, 1}}}, {"renamed"}},
      {2900ms, {{"grow", {30, 4}}, {"old", {7, 1}}, {"renamed", {5, 1}}}, {}},
      {3000ms, {{"grow", {30, 4}}, {"old", {7, 1}}, {"renamed", {5, 1}}}, {"grow"}},
      // Changed after it was handed out: handed out again once settled.
      {3500ms, {{"grow", {30, 4}}, {"old", {9, 5}}}, {}},
      {4600ms, {{"grow", {30, 4}}, {"old", {9, 5}}}, {"old"}},
      {9000ms, {{"grow", {30, 4}}, {"old", {9, 5}}}, {}},
      // Gone and back: a new file.
      {9500ms, {{"grow", {30, 4}}}, {}},
      {9600ms, {{"grow", {30, 4}}, {"old", {9, 5}}}, {}},
      {10600ms, {{"grow", {30, 4}}, {"old", {9, 5}}}, {"old"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.at.count());
    EXPECT_EQ(settled.Update(step.listing, start + step.at), step.ready);
  }
}

}  // namespace
