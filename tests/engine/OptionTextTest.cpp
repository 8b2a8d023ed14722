// The walk over an option text of name=value lines.
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

class OptionTextTest : public EngineTest {};

TEST_F(OptionTextTest, WindowsLineBreaksAndAnEmptyLastLine) {
  engine.ParseOptionText("title=A\r\nvn\r\nalbum=B\r\n\r\n");
  EXPECT_EQ(engine.Options.Title, "A");
  EXPECT_EQ(engine.Options.VideoDisable, 1);
  EXPECT_EQ(engine.Options.Album, "B");
}

TEST_F(OptionTextTest, LinesAreSplitAtTheFirstEqualsAndNotTrimmed) {
  engine.ParseOptionText("  \t\ntitle= a=b \ncomment=x\rgenre=y\n\nauthor=\n benchmark");
  EXPECT_EQ(engine.Options.Title, " a=b ");
  EXPECT_EQ(engine.Options.Comment, "x");  // a lone CR breaks the line too
  EXPECT_EQ(engine.Options.Genre, "y");
  EXPECT_EQ(engine.Options.Author, "");
  // " benchmark" keeps its blank, so it is no known name and goes nowhere.
  EXPECT_TRUE(log.empty());
  engine.ParseOptionText("benchmark");
  EXPECT_TRUE(Logged(1, "Do nothing: option - benchmark"));
}

TEST_F(OptionTextTest, LineWithoutEqualsIsANameWithAnEmptyValue) {
  engine.ParseOptionText("shortest\ncopyts");
  EXPECT_EQ(engine.Options.Shortest, 1);
  EXPECT_EQ(engine.Options.CopyTs, 1);
  // An empty value for a number is malformed.
  EXPECT_THROW(engine.ParseOptionText("vframes"), engine::EConvertError);
}

TEST_F(OptionTextTest, AnErrorEndsTheWalk) {
  try {
    engine.ParseOptionText("title=A\npass=3\nalbum=B");
    ADD_FAILURE() << "no exception";
  } catch (const engine::FFMpegException& error) {
    EXPECT_STREQ(error.what(), "pass number can be only 1 or 2");
  }
  EXPECT_EQ(engine.Options.Title, "A");
  EXPECT_EQ(engine.Options.Album, "");
}

TEST_F(OptionTextTest, BlankTextDoesNothing) {
  engine.ParseOptionText("");
  engine.ParseOptionText(" \r\n\t ");
  EXPECT_TRUE(engine.Options.OptionNames.empty());
  EXPECT_TRUE(log.empty());
}

TEST_F(OptionTextTest, GenericOptionsFromText) {
  engine.ParseOptionText("g=25\r\nab=64000\r\nfoo=1");
  EXPECT_EQ(engine.Options.Encoder.GopSize, 25);
  EXPECT_EQ(engine.Options.Encoder.AudioBitRate, 64000);
  EXPECT_TRUE(engine.Options.OptionNames.empty());
}

}  // namespace
}  // namespace enginetest
