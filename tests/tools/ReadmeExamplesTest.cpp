// The examples of README.md and of docs/filter-language.md, each block run
// as a reader runs it who tries that one alone, so that the documentation
// cannot drift from what lstore does: every block on a fresh copy of
// examples/ (a block that changes a file shows what it changed in the same
// block), its commands in order, with the folder of this build's lstore
// first on the PATH.
//
// What is checked, from the fenced blocks of each file:
//   - A block whose first line begins with "$ " is an example. Each "$ "
//     line is a command for /bin/sh; the lines after it, up to the next "$ "
//     line, are what it prints, standard output and standard error together.
//     The command must print exactly that and end with status 0 (a block
//     that shows a failure says so, with `; echo "exit status $?"`). It is
//     compared as a terminal shows it: a CR LF line end (of a table file the
//     example cats) as LF, and the folder of the lstore program as
//     /path/to/build-release/bin.
//   - A block right after a line that ends in "`NAME`:", NAME a file name,
//     shows the file NAME of examples/ (the walkthrough's script); it must
//     equal that file.
//   - Other blocks (syntax, code) and the prose are not looked at. A "$ "
//     line outside an example block fails the test, so that no example can
//     slip out of the check.
// Each drifted block is reported with its line in its file.
#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

constexpr std::string_view kShownBinDir = "/path/to/build-release/bin";

// One "$ " line of an example block and what the file shows it printing.
struct TCommand {
  int Line;            // of the "$ " line in its file, from 1
  std::string Text;    // the command, without "$ "
  std::string Output;  // the lines after it, each ending in LF
};

// A fenced block of the file: an example (Commands), a file shown as it
// should stand in examples/ (FileName), or neither.
struct TBlock {
  int Line;  // of the opening fence
  std::vector<TCommand> Commands;
  std::string FileName;
  std::string Text;  // the block's lines, each ending in LF
};

struct TReadme {
  std::vector<TBlock> Blocks;
  std::vector<int> LooseCommands;  // lines of "$ " outside every example block
};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The NAME of a line that ends in "`NAME`:" where NAME is a file name (a
// dot, no blank), else empty.
std::string ShownFileName(std::string_view line) {
  if (!line.ends_with("`:")) return {};
  const std::string_view head = line.substr(0, line.size() - 2);
  const std::size_t open = head.rfind('`');
  if (open == std::string_view::npos) return {};
  const std::string_view name = head.substr(open + 1);
  const bool file =
      name.find('.') != std::string_view::npos && name.find(' ') == std::string_view::npos;
  return file ? std::string(name) : std::string();
}

TReadme ParseReadme(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  TReadme readme;
  std::string lastProse;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!StartsWith(lines[i], "```")) {
      if (StartsWith(lines[i], "$ ")) readme.LooseCommands.push_back(static_cast<int>(i + 1));
      if (!lines[i].empty()) lastProse = lines[i];
      continue;
    }
    TBlock block{static_cast<int>(i + 1), {}, ShownFileName(lastProse), {}};
    std::size_t j = i + 1;
    for (; j < lines.size() && !StartsWith(lines[j], "```"); ++j) block.Text += lines[j] + '\n';
    const bool example = i + 1 < j && StartsWith(lines[i + 1], "$ ");
    for (std::size_t k = i + 1; example && k < j; ++k) {
      if (StartsWith(lines[k], "$ ")) {
        block.Commands.push_back({static_cast<int>(k + 1), lines[k].substr(2), {}});
      } else {
        block.Commands.back().Output += lines[k] + '\n';
      }
    }
    if (example) block.FileName.clear();
    readme.Blocks.push_back(std::move(block));
    lastProse.clear();
    i = j;  // the closing fence
  }
  return readme;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ReadmeExamplesTest : public TFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ReadmeExamplesTest, EveryExampleShowsWhatLstorePrints) {
  const std::string doc = GetParam();
  const TReadme readme = ParseReadme(ReadSourceFile(doc));
  for (const int line : readme.LooseCommands) {
    ADD_FAILURE() << doc << ":" << line << ": a \"$ \" line outside an example block";
  }

  namespace fs = std::filesystem;
  const std::string binDir = fs::canonical(LstoreProgram()).parent_path().string();
  ASSERT_EQ(binDir.find('\''), std::string::npos);
  const std::string prelude = "PATH='" + binDir + "':\"$PATH\"; export PATH; ";

  int commands = 0;
  for (const TBlock& block : readme.Blocks) {
    if (!block.FileName.empty()) {
      const std::string where =
          doc + ":" + std::to_string(block.Line) + ": the block shows examples/" + block.FileName;
      try {
        EXPECT_EQ(ReadSourceFile("examples/" + block.FileName), block.Text) << where;
      } catch (const std::exception& e) {
        ADD_FAILURE() << where << ": " << e.what();
      }
    }
    if (block.Commands.empty()) continue;
    // The block's own copy: it never reads what an earlier one changed (the
    // walkthrough once counted 37 records where a reader who ran the block
    // alone saw 36).
    const std::string walk = PathOf("walk-" + std::to_string(block.Line));
    fs::copy(SourcePath("examples"), walk, fs::copy_options::recursive);
    for (const TCommand& command : block.Commands) {
      ++commands;
      const TLstoreRun run =
          RunProgram("/bin/sh", {"-c", prelude + command.Text}, "", {walk, true});
      const std::string shown = ReplaceAll(ReplaceAll(run.Out, "\r\n", "\n"), binDir, kShownBinDir);
      EXPECT_EQ(shown, command.Output) << doc << ":" << command.Line << ": $ " << command.Text;
      EXPECT_EQ(run.Status, 0) << doc << ":" << command.Line << ": $ " << command.Text;
    }
  }
  EXPECT_GT(commands, 0) << doc << " shows no example";
}

INSTANTIATE_TEST_SUITE_P(Docs, ReadmeExamplesTest,
                         ::testing::Values("README.md", "docs/filter-language.md"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.index == 0 ? "Readme" : "FilterLanguage");
                         });

}  // namespace
