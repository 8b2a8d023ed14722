// The library log routing: line assembly per thread, the bracketed prefix,
// the buffer limit, the level threshold and mapping, and which task a line
// belongs to.
#include <cinttypes>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include "ComponentTest.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Ownership.h"
#include "component/LogRouting.h"
#include "Fixtures.h"

namespace componenttest {
namespace {

using component::TLogLevel;

// Logs through the bound library entry, as library code does.
void LibraryLog(void* context, int level, const char* text) {
  // The text goes in as the argument of "%s", so a percent sign in it is printed as is rather than
  // read as a format directive.
  binding::AVUtilHlpr->av_log(context, level, "%s", text);
}

class LogTest : public ComponentTest {
 protected:
  // Only the texts of the recorded lines, in the order they were delivered.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& line : events.Logs()) texts.push_back(line.text);
    return texts;
  }
};

TEST_F(LogTest, PiecesOfALineAreJoinedAndOnlyALineBreakEndsIt) {
  LibraryLog(nullptr, AV_LOG_INFO, "part one, ");
  LibraryLog(nullptr, AV_LOG_INFO, "part two");
  // Pieces with no line break are held back, so nothing has been delivered yet.
  EXPECT_TRUE(events.Logs().empty());
  LibraryLog(nullptr, AV_LOG_INFO, "\n");
  // One call can end several lines, and "c" stays pending until the next line break.
  LibraryLog(nullptr, AV_LOG_INFO, "a\nb\nc");
  LibraryLog(nullptr, AV_LOG_INFO, "\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"part one, part two", "a", "b", "c"}));
  for (const auto& line : events.Logs()) {
    EXPECT_EQ(line.index, -1);  // the test thread runs no task
    // AV_LOG_INFO maps to llInfo.
    EXPECT_EQ(line.level, component::llInfo);
  }
}

TEST_F(LogTest, AContextGivesTheBracketedPrefixUnlessTextIsPending) {
  binding::FormatContextPtr context(binding::AVFormatHlpr->avformat_alloc_context());
  // The first member of a library context is its AVClass pointer, which is read here to build the
  // prefix the routing is expected to write.
  const AVClass* avClass = *reinterpret_cast<AVClass**>(context.get());
  char address[32];
  // The address is written in uppercase hex, padded to twice the pointer size in digits, which is
  // 16 on a 64-bit build.
  std::snprintf(address, sizeof address, "%0*" PRIXPTR, static_cast<int>(2 * sizeof(void*)),
                reinterpret_cast<uintptr_t>(avClass));
  const std::string prefix = std::string("[") + avClass->item_name(context.get()) + " @ " + address + "]";

  LibraryLog(context.get(), AV_LOG_ERROR, "first\n");
  LibraryLog(nullptr, AV_LOG_ERROR, "second\n");
  // Text is pending from a call with no context, so the next call's context adds no prefix and the
  // two pieces join.
  LibraryLog(nullptr, AV_LOG_ERROR, "pending ");
  LibraryLog(context.get(), AV_LOG_ERROR, "then context\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{prefix + "first", "second", "pending then context"}));
  EXPECT_EQ(events.Logs().front().level, component::llError);
}

TEST_F(LogTest, UnfinishedLinesOfDifferentThreadsStayApart) {
  LibraryLog(nullptr, AV_LOG_INFO, "main ");
  // The worker's pieces make their own line, untouched by the main thread's pending "main ", which
  // later ends as "main line".
  std::thread([] {
    LibraryLog(nullptr, AV_LOG_INFO, "worker ");
    LibraryLog(nullptr, AV_LOG_INFO, "line\n");
  }).join();
  LibraryLog(nullptr, AV_LOG_INFO, "line\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"worker line", "main line"}));
}

TEST_F(LogTest, LinesAreCutAtTheBufferSizeAndStillEndAtTheirLineBreak) {
  const std::string longText(3000, 'x');
  // A 3000-character line is kept to its first 2047 characters and the rest, up to the line break,
  // is dropped; "next" still arrives as its own line.
  LibraryLog(nullptr, AV_LOG_INFO, (longText + "\nnext\n").c_str());
  // Two 3000-character pieces with no break between them still give one 2047-character line once
  // the break comes.
  LibraryLog(nullptr, AV_LOG_INFO, longText.c_str());
  LibraryLog(nullptr, AV_LOG_INFO, longText.c_str());
  LibraryLog(nullptr, AV_LOG_INFO, "\n");
  LibraryLog(nullptr, AV_LOG_INFO, "after\n");
  EXPECT_EQ(Texts(), (std::vector<std::string>{std::string(2047, 'x'), "next", std::string(2047, 'x'), "after"}));
}

TEST_F(LogTest, TheThresholdFollowsLogLevel) {
  // At the default threshold a debug line is hidden and a warning passes.
  LibraryLog(nullptr, AV_LOG_DEBUG, "hidden\n");
  LibraryLog(nullptr, AV_LOG_WARNING, "warning\n");
  converter->LogLevel(component::llDebug);
  LibraryLog(nullptr, AV_LOG_DEBUG, "debug\n");
  // At llQuiet even an error line is dropped.
  converter->LogLevel(component::llQuiet);
  LibraryLog(nullptr, AV_LOG_ERROR, "quiet\n");
  const auto lines = events.Logs();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "warning");
  // Warnings are reported at llError.
  EXPECT_EQ(lines[0].level, component::llError);
  EXPECT_EQ(lines[1].text, "debug");
  EXPECT_EQ(lines[1].level, component::llDebug);
}

TEST_F(LogTest, EngineLevelsMapOntoTheComponentScale) {
  const std::vector<std::pair<int, TLogLevel>> cases = {
      {-5, component::llQuiet}, {-1, component::llQuiet}, {0, component::llError}, {1, component::llInfo},
      {2, component::llDebug},  {3, component::llAll},    {4, component::llAll},   {9, component::llAll}};
  // DoLog takes the engine scale: below 0 is quiet, 0 is error, 1 is info, 2 is debug, and 3 and
  // above is all. Each of the eight lines is delivered, the quiet ones too.
  for (const auto& [level, expected] : cases) converter->DoLog(nullptr, level, "x");
  const auto lines = events.Logs();
  ASSERT_EQ(lines.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(lines[i].level, cases[i].second) << "engine level " << cases[i].first;
}

TEST_F(LogTest, LinesOfAThreadThatRunsATaskCarryItsIndex) {
  AddTask(fixtures::VideoOnlyMp4(), "");
  AddTask(fixtures::VideoOnlyMp4(), "");
  // Tasks that have not started belong to no thread.
  LibraryLog(nullptr, AV_LOG_INFO, "before\n");
  // Giving task 1 this thread's id makes the lines logged here carry index 1; it is set back to 0
  // so that later lines belong to no task.
  converter->Task(1).ThreadId = platform::CurrentThreadId();
  LibraryLog(nullptr, AV_LOG_INFO, "during\n");
  converter->Task(1).ThreadId = 0;
  // (Opening the inputs logged the file descriptions, also with no task.)
  const auto before = events.LogsWithText("before");
  const auto during = events.LogsWithText("during");
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(before[0].index, -1);
  EXPECT_EQ(during[0].index, 1);
}

TEST_F(LogTest, EveryComponentReceivesLibraryLines) {
  EventRecord secondEvents;
  component::TMediaConverter second;
  // A second converter attached to its own record gets the same library line.
  secondEvents.Attach(second);
  LibraryLog(nullptr, AV_LOG_INFO, "to both\n");
  EXPECT_EQ(Texts(), std::vector<std::string>{"to both"});
  ASSERT_EQ(secondEvents.Logs().size(), 1u);
  EXPECT_EQ(secondEvents.Logs()[0].index, -1);
}

// A library line reaches the handlers from the library's C code: a handler
// that throws (anything) loses that line alone, the other components still
// get it, and the component can still be destroyed afterwards.
TEST_F(LogTest, AHandlerThatThrowsLosesOnlyItsOwnLine) {
  EventRecord secondEvents;
  auto second = std::make_unique<component::TMediaConverter>();
  secondEvents.Attach(*second);
  std::vector<std::string> seen;
  converter->OnLog = [&seen](int, TLogLevel, const std::string& text) {
    // The handler throws an int, not a standard exception.
    if (text == "boom") throw 42;
    seen.push_back(text);
  };
  // The throw stops at the handler: the library call returns, and the same call's next line,
  // "after", still reaches the handler.
  EXPECT_NO_THROW(LibraryLog(nullptr, AV_LOG_ERROR, "boom\nafter\n"));
  EXPECT_EQ(seen, std::vector<std::string>{"after"});
  // The second converter gets both lines, including the one the first handler threw on.
  ASSERT_EQ(secondEvents.Logs().size(), 2u);
  EXPECT_EQ(secondEvents.Logs()[0].text, "boom");
  second.reset();  // waits for no delivery that never ended
  // The handler refers to the local seen, so it is dropped before seen goes out of scope.
  converter->OnLog = nullptr;
}

TEST(LogListTest, FindOrAddReusesTheFirstItemAndInsertsAfterIt) {
  component::TLogList list;
  component::TLogItem& first = list.FindOrAdd(7);
  EXPECT_EQ(&list.FindOrAdd(7), &first);
  component::TLogItem& second = list.FindOrAdd(8);
  component::TLogItem& third = list.FindOrAdd(9);
  EXPECT_NE(&second, &first);
  // After adding 8 and then 9, the chain runs first, 9, 8.
  EXPECT_EQ(first.Next.get(), &third);  // new items go right after the first
  EXPECT_EQ(third.Next.get(), &second);
  EXPECT_EQ(&list.FindOrAdd(8), &second);
  list.Clear();
  // After Clear, key 8 takes the first item again, and that item links to nothing.
  EXPECT_EQ(&list.FindOrAdd(8), &first);  // the emptied first item is free again
  EXPECT_EQ(first.Next, nullptr);
}

}  // namespace
}  // namespace componenttest
