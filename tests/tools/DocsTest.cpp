// The documents agree with the program: every command, every option and
// every shell command that `lstore --help` lists stands in the man page made
// at build time, and the filter language's reference shows what lstore
// really answers (its error messages and its explain example).
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "tests/SourceFiles.h"
#include "tests/tools/ProcessRunner.h"

namespace {

// The man page as text, its escapes undone where the help's words need it.
std::string ManText() {
  std::string man = ReadFileBytes(LST_MAN_PAGE);
  std::string text;
  for (std::size_t i = 0; i < man.size(); ++i) {
    if (man.compare(i, 2, "\\-") == 0) {
      text += '-';
      ++i;
    } else if (man.compare(i, 2, "\\e") == 0) {
      text += '\\';
      ++i;
    } else if (man.compare(i, 2, "\\&") == 0) {
      ++i;
    } else {
      text += man[i];
    }
  }
  return text;
}

struct THelp {
  std::set<std::string> Options;
  std::vector<std::string> Commands;  // the names under "Subcommands:"
};

// The options and commands a help text lists.
THelp ReadHelp(const std::string& help) {
  THelp h;
  std::istringstream in(help);
  std::string section;
  const std::regex option("(--[a-z][a-z-]*)");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') {
      section = line;
      continue;
    }
    if (section == "Options:") {
      std::smatch m;
      const std::string names = line.substr(0, line.find("  ", 2));
      for (auto it = std::sregex_iterator(names.begin(), names.end(), option);
           it != std::sregex_iterator(); ++it)
        h.Options.insert((*it)[1]);
    } else if (section == "Subcommands:") {
      std::istringstream words(line);
      std::string name;
      if (words >> name) h.Commands.push_back(name);
    }
  }
  return h;
}

TEST(LstoreDocs, ManPageHasEveryCommandAndOptionOfTheHelp) {
  const std::string man = ManText();
  ASSERT_FALSE(man.empty()) << "no man page at " << LST_MAN_PAGE;
  std::vector<std::vector<std::string>> paths{{}};
  int commands = 0;
  while (!paths.empty()) {
    const std::vector<std::string> path = paths.back();
    paths.pop_back();
    std::vector<std::string> args = path;
    args.push_back("--help");
    const TLstoreRun r = RunLstore(args);
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::string name;
    for (const std::string& word : path) name += (name.empty() ? "" : " ") + word;
    SCOPED_TRACE("lstore " + name);
    if (!name.empty()) {
      ++commands;
      EXPECT_NE(man.find(".SS \"" + name), std::string::npos) << "the command";
    }
    const THelp help = ReadHelp(r.Out);
    for (const std::string& option : help.Options) {
      if (option == "--help") continue;
      EXPECT_NE(man.find(".B " + option), std::string::npos) << option;
    }
    for (const std::string& command : help.Commands) {
      std::vector<std::string> sub = path;
      sub.push_back(command);
      paths.push_back(sub);
    }
  }
  EXPECT_GE(commands, 12);  // every command was reached, form's three too

  // The shell's commands, as its help lists them under their groups.
  const TLstoreRun shell = RunLstore({"shell", "--help"});
  std::istringstream in(shell.Out.substr(shell.Out.find("Shell commands")));
  int shellCommands = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
    const std::string usage = line.substr(2, line.find("  ", 2) - 2);
    EXPECT_NE(man.find(".B " + usage + "\n"), std::string::npos) << usage;
    ++shellCommands;
  }
  EXPECT_GE(shellCommands, 40);
}

// The help every command gives, and lstore's own, by the command's words.
std::vector<std::pair<std::string, std::string>> EveryHelp() {
  std::vector<std::pair<std::string, std::string>> helps;
  std::vector<std::vector<std::string>> paths{{}};
  while (!paths.empty()) {
    const std::vector<std::string> path = paths.back();
    paths.pop_back();
    std::vector<std::string> args = path;
    args.push_back("--help");
    const TLstoreRun r = RunLstore(args);
    std::string name;
    for (const std::string& word : path) name += (name.empty() ? "" : " ") + word;
    helps.emplace_back(name, r.Out);
    for (const std::string& command : ReadHelp(r.Out).Commands) {
      std::vector<std::string> sub = path;
      sub.push_back(command);
      paths.push_back(sub);
    }
  }
  return helps;
}

// lstore's footer (what holds for every command, nine lines) stood under
// every command's help too; it is lstore's alone now. And the help says what
// an option does in the user's words: the component's names stand in the
// paragraph for library users, not in the options (the shell's own commands
// are those names, and keep them).
TEST(LstoreDocs, TheFooterStoodUnderEveryCommandsHelp) {
  const std::string footer = "Exit status: 0 done, 1 the job failed";
  const char* const names[] = {
      "TLineStore",          "FieldTypes", "IndexFieldNames", "ApplyFilterOptions",
      "ExtendedFilters",     "WinText",    "FindKey",         "PasteFromClipboard",
      "CreateFromClipboard", "KeepData",   "InferTypes",      "CommentChar",
      "HeaderLine",          "DivChar",    "SepChar",         "FilterOptions"};
  int commands = 0;
  for (const auto& [command, help] : EveryHelp()) {
    SCOPED_TRACE("lstore " + command);
    std::string own = help.substr(0, help.find("For library users:"));
    if (command == "shell") own = own.substr(0, own.find("Shell commands"));
    if (command.empty()) {
      EXPECT_EQ(help.find(footer), help.rfind(footer));
      EXPECT_NE(help.find(footer), std::string::npos);
      EXPECT_NE(help.find("For library users: every table is a TLineStore"), std::string::npos);
    } else {
      ++commands;
      EXPECT_EQ(help.find(footer), std::string::npos);
      EXPECT_EQ(help.find("For library users:"), std::string::npos);
    }
    for (const char* name : names) EXPECT_EQ(own.find(name), std::string::npos) << name;
  }
  EXPECT_GE(commands, 15);
}

// The footer of --help is wrapped for 80 columns; the page once kept those
// wraps as forced breaks, so that at any width its lines broke mid-sentence
// ("... explain --file" / "(a file named - ..."). A wrapped line runs on.
TEST(LstoreDocs, ManPageBrokeLinesWhereTheHelpWrapsThem) {
  const std::string man = ManText();
  const TLstoreRun help = RunLstore({"--help"});
  ASSERT_EQ(help.Status, 0) << help.Err;
  const std::size_t footer = help.Out.rfind("\n\n");
  ASSERT_NE(footer, std::string::npos);
  std::istringstream in(help.Out.substr(footer + 2));
  std::string line, next;
  int wraps = 0;
  for (std::getline(in, line); std::getline(in, next); line = next) {
    if (line.empty() || next.empty() || line.back() == '.') continue;
    EXPECT_NE(man.find(line + " " + next), std::string::npos) << line;
    ++wraps;
  }
  EXPECT_GE(wraps, 2);
}

// A flag takes no value, but the page once gave every flag an empty one
// (".B \-\-oem \fI\fR"), as the completion took it for an option with a value.
TEST(LstoreDocs, ManPageGaveFlagsAValue) {
  const std::string man = ManText();
  for (const char* flag : {"--oem", "--no-header", "--infer-types", "--version", "--no-partial"}) {
    SCOPED_TRACE(flag);
    EXPECT_NE(man.find(std::string(".B ") + flag + "\n"), std::string::npos);
  }
  EXPECT_EQ(man.find("\\fI\\fR"), std::string::npos);
}

// The rows "| `FILTER` | MESSAGE |" of the reference's tables of errors, and
// "| `OPTIONS` | `FILTER` | MESSAGE |" of those that need lstore's options:
// each the first line lstore writes, the filter and its caret below it.
TEST(LstoreDocs, FilterReferenceErrorsAreTheMessagesGiven) {
  const std::string doc = ReadSourceFile("docs/filter-language.md");
  const std::string tables = doc.substr(doc.find("## Error messages"));
  const std::regex row("\\|(?: `([^`]*)` \\|)? `([^`]*)` \\| ([^|`]*[^ |`]) \\|");
  int rows = 0;
  for (auto it = std::sregex_iterator(tables.begin(), tables.end(), row);
       it != std::sregex_iterator(); ++it, ++rows) {
    const std::string options = (*it)[1], filter = (*it)[2], message = (*it)[3];
    SCOPED_TRACE(options + " " + filter);
    std::vector<std::string> args{"explain", "--file", SourcePath("examples/staff.txt")};
    std::istringstream words(options);
    for (std::string word; words >> word;) args.push_back(word);
    args.insert(args.end(), {"--", filter});
    const TLstoreRun r = RunLstore(args);
    // The message, then the filter with its caret (and maybe a hint).
    const std::string first = r.Err.substr(0, r.Err.find('\n') + 1);
    EXPECT_EQ(first, "lstore: " + message + "\n");
    EXPECT_EQ(r.Err.substr(first.size(), filter.size() + 3), "  " + filter + "\n");
    EXPECT_EQ(r.Status, 1);
  }
  EXPECT_GE(rows, 28);
}

TEST(LstoreDocs, FilterReferenceExplainExampleIsWhatExplainPrints) {
  const std::string doc = ReadSourceFile("docs/filter-language.md");
  const std::string start = "$ lstore explain \"";
  const std::size_t at = doc.find(start);
  ASSERT_NE(at, std::string::npos);
  const std::size_t quote = doc.find('"', at + start.size());
  const std::string filter = doc.substr(at + start.size(), quote - at - start.size());
  const std::size_t from = doc.find('\n', at) + 1;
  const std::string shown = doc.substr(from, doc.find("```", from) - from);
  const TLstoreRun r = RunLstore({"explain", filter, "--file", SourcePath("examples/staff.txt")});
  EXPECT_EQ(r.Out, shown);
}

}  // namespace

namespace {

// The man page's filter section shows the grammar, examples that lstore
// takes (each run here against the table they name), and a wrong filter
// shown as lstore shows it.
TEST(LstoreDocs, ManPageFilterExamplesAreFiltersLstoreTakes) {
  const std::string man = ManText();
  const std::size_t section = man.find(".SH FILTER EXPRESSIONS");
  ASSERT_NE(section, std::string::npos);
  const std::string text = man.substr(section, man.find(".SH", section + 1) - section);
  EXPECT_NE(text.find("| field [ NOT ] IN ( constant { , constant } )"), std::string::npos);
  int examples = 0;
  for (std::size_t at = text.find(".TP\n.B "); at != std::string::npos;
       at = text.find(".TP\n.B ", at + 1), ++examples) {
    const std::size_t from = at + 7;
    const std::string filter = text.substr(from, text.find('\n', from) - from);
    SCOPED_TRACE(filter);
    const TLstoreRun r = RunLstore({"count", SourcePath("examples/staff.txt"), "--filter", filter});
    EXPECT_EQ(r.Status, 0) << r.Err;
  }
  EXPECT_GE(examples, 10);
  const TLstoreRun wrong =
      RunLstore({"count", SourcePath("examples/staff.txt"), "--filter", "City != 'Oslo'"});
  EXPECT_NE(text.find(".nf\n" + wrong.Err + ".fi"), std::string::npos) << wrong.Err;
}

}  // namespace
