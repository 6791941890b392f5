// The live lines of several gauges, replayed on a small model of a terminal:
// what the screen shows after the cursor movements and line clearing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "front/cli/LiveBoard.h"

namespace ovg::cli {
namespace {

// Applies text to a screen of lines: "\n" moves down (a new line at the
// bottom), "\r" to the line's start, ESC[1A up one line, ESC[2K clears it.
std::vector<std::string> Screen(const std::string& text) {
  std::vector<std::string> lines{""};
  std::size_t row = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 4, "\x1b[1A") == 0) {
      if (row > 0) --row;
      i += 3;
    } else if (text.compare(i, 4, "\x1b[2K") == 0) {
      lines[row].clear();
      i += 3;
    } else if (text[i] == '\r') {
      // Every write here starts at a cleared line, so the column is 0.
    } else if (text[i] == '\n') {
      if (++row == lines.size()) lines.emplace_back();
    } else {
      lines[row] += text[i];
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(LiveBoard, OnATerminalRunningGaugesKeepOneLineAndFinishedOnesMoveAbove) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  LiveBoard board(file, true);
  const int a = board.AddRow("A");
  const int b = board.AddRow("B");
  board.Note("Watching");
  board.SetStep(a, "Writing Bios");
  board.SetPercent(a, 42);
  board.Redraw();
  board.SetPercent(a, 43);
  board.SetStep(b, "Writing Database");
  board.Redraw();
  EXPECT_EQ(Screen(Written(file)),
            (std::vector<std::string>{"Watching", "A: Writing Bios 43%", "B: Writing Database"}));

  board.Finish(a, "A: OK (2.0 s)");
  board.SetPercent(b, 7);
  board.Redraw();
  EXPECT_EQ(Screen(Written(file)), (std::vector<std::string>{"Watching", "A: OK (2.0 s)", "B: Writing Database 7%"}));

  board.Finish(b, "B: Biosflash Program Error (0.1 s)");
  board.Clear();
  EXPECT_EQ(Screen(Written(file)),
            (std::vector<std::string>{"Watching", "A: OK (2.0 s)", "B: Biosflash Program Error (0.1 s)"}));
  std::fclose(file);
}

TEST(LiveBoard, ElsewherePlainLinesForEachStepAndTenth) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  LiveBoard board(file, false);
  const int a = board.AddRow("A");
  board.SetStep(a, "Writing Bios");
  for (int percent : {1, 5, 9, 10, 15, 20, 99, 100}) board.SetPercent(a, percent);
  board.Redraw();
  board.Finish(a, "A: OK");
  EXPECT_EQ(Written(file), "A: Writing Bios\nA: Writing Bios 10%\nA: Writing Bios 20%\nA: Writing Bios 99%\n"
                           "A: Writing Bios 100%\nA: OK\n");
  std::fclose(file);
}

}  // namespace
}  // namespace ovg::cli
