// The files converted at once when --jobs is not given.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace {

TEST(DefaultJobs, OnePerCoreNoMoreThanTheFiles) {
  struct Case {
    int cores;
    size_t files;
    int jobs;
  };
  const Case cases[] = {{2, 24, 2}, {8, 3, 3}, {2, 1, 1}, {2, 0, 1}, {0, 5, 1}, {1, 10, 1}, {128, 100, 64}};
  for (const Case& c : cases) EXPECT_EQ(cli::DefaultJobs(c.cores, c.files), c.jobs) << c.cores << " cores, " << c.files;
  // Without --jobs the choice is left to DefaultJobs; a given one is kept.
  EXPECT_EQ(cli::ParseCliOptions({"a.wav"}).Jobs, 0);
  EXPECT_EQ(cli::ParseCliOptions({"-j", "3", "a.wav"}).Jobs, 3);
}

}  // namespace
