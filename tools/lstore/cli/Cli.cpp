// Running lstore's command line (see Cli.h): CommandLine.cpp declares it
// from the command table, CLI11 parses it and writes the help, and the
// command's handler (commands/) runs the job.
#include "tools/lstore/cli/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

#include "host/app/Clipboard.h"
#include "host/rtl/Locale.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/cli/CommandLine.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/CheckedOutput.h"
#include "tools/lstore/output/ProgressBar.h"
#include "tools/lstore/output/VisibleOut.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/ClipboardSetUp.h"
#include "tools/lstore/session/Dialect.h"
#include "tools/lstore/session/FilterError.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The message for a command line whose command is no command of `app`
// ("lstore: unknown command 'sho' (did you mean 'show'?)"); nothing when
// its command is known or there is none. The words before the command are
// options, and the values of those that take one.
std::optional<std::string> UnknownCommand(CLI::App& app, int argc, char** argv) {
  std::vector<std::string> commands;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    commands.push_back(command->get_name());
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return std::nullopt;
    if (arg.size() > 1 && arg[0] == '-') {
      const std::string name(arg.substr(0, arg.find('=')));
      const CLI::Option* option = app.get_option_no_throw(name);
      if (option != nullptr && option->get_items_expected_max() > 0 &&
          arg.find('=') == std::string_view::npos)
        ++i;  // its value
      continue;
    }
    if (std::find(commands.begin(), commands.end(), arg) != commands.end()) return std::nullopt;
    std::string message = "unknown command '" + VisibleMessage(arg) + "'";
    std::string best;
    std::size_t bestDistance = 3;  // more edits than two suggest nothing
    for (const std::string& name : commands) {
      const std::size_t distance =
          name.rfind(arg, 0) == 0 ? 1 : EditDistance(arg, name);  // a prefix is near
      if (distance < bestDistance) {
        best = name;
        bestDistance = distance;
      }
    }
    message += best.empty() ? "\nRun 'lstore --help' for the commands."
                            : " (did you mean '" + best + "'?)";
    return message;
  }
  return std::nullopt;
}

// A file named by an empty text would read or write nothing at all: every
// file name given, to any command, must have a character.
void RequireFileNames(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    const std::string& name = option->get_name();
    if ((name == "FILE" || name == "FORM" || name == "--file" || name == "--clipboard-file") &&
        option->count() > 0 && option->as<std::string>().empty())
      throw EUsageError("no file name given");
  }
  for (const CLI::App* sub : command.get_subcommands()) RequireFileNames(*sub);
}

// The global options as the job takes them. Raises EUsageError for a wrong
// value.
TGlobalOptions GlobalOptionsOf(const CLI::App& app, const TGlobalArgs& a) {
  TGlobalOptions options;
  options.Package = a.Package;
  if (app.count("--from") > 0) options.Settings.From = ParseReadForm(a.From, "--from");
  if (app.count("--divider") > 0) {
    if (a.Divider == "blanks")
      options.Settings.BlankDivider = true;
    else
      options.Settings.Divider = ParseDivider(a.Divider, "--divider");
  }
  if (app.count("--quote") > 0) options.Settings.Quote = ParseQuote(a.Quote, "--quote");
  options.Settings.Trim = a.Trim;
  if (options.Settings.From == rfTsv &&
      (options.Settings.Divider || options.Settings.BlankDivider || options.Settings.Quote))
    throw EUsageError(
        "--from tsv reads TAB-divided text without quotes; --divider and --quote are for "
        "--from raw");
  options.Settings.Oem = a.Oem;
  options.Settings.NoHeader = a.NoHeader;
  options.Settings.Reformat = a.Reformat;
  // One character or none, as the quote character is given.
  if (app.count("--comment") > 0) options.Settings.Comment = ParseQuote(a.Comment, "--comment");
  if (app.count("--line-end") > 0) options.Settings.LineEnd = ParseLineEnd(a.LineEnd, "--line-end");
  if (app.count("--clipboard-file") > 0) options.ClipboardFile = a.ClipboardFile;
  if (app.count("--types") > 0) options.Settings.FieldTypes = ParseFieldTypes(a.Types, "--types");
  options.Settings.InferTypes = a.InferTypes;
  if (app.count("--names") > 0) {
    options.Settings.ColumnNames = ParseColumnNames(a.Names, "--names");
    options.Settings.NoHeader = true;
  }
  return options;
}

// The value of `command`'s option `name` ("FILE", "--file"), when given.
std::optional<std::string> Given(const CLI::App& command, const std::string& name) {
  const CLI::Option* option = command.get_option_no_throw(name);
  if (option == nullptr || option->count() == 0) return std::nullopt;
  return option->as<std::string>();
}

// --auto: the settings the command line leaves unset, from a sample of the
// command's table file, said on standard error with what the sample
// leaves open. Nothing for a file that does not exist yet (a command that
// creates it). Raises EUsageError for a command without a table file and
// for FILE -, whose sample could not be read again.
void TakeAutoDialect(const TDeclaredCommand& command, TGlobalOptions& options) {
  std::optional<std::string> file = Given(*command.App, "FILE");
  if (!file) file = Given(*command.App, "--file");
  if (!file)
    throw EUsageError("--auto reads the table file of a command; " +
                      std::string(command.Entry->Name) + " has none here");
  if (*file == "-")
    throw EUsageError(
        "--auto reads a sample of FILE before the table, which standard input "
        "cannot give again: give the options (lstore sniff - shows them)");
  if (::access(file->c_str(), F_OK) != 0) return;
  const TSniffedDialect dialect = SniffFile(*file);
  const TDialectOptions sniffed = DialectOptionsOf(dialect);
  std::vector<std::string> notes = sniffed.Notes;
  const std::vector<std::string> taken = TakeUnsetSettings(options.Settings, sniffed, notes);
  TVisibleOut err(std::cerr);
  err.Text("lstore: --auto: " + (taken.empty()
                                     ? std::string("no option is needed for '" + *file + "'")
                                     : ShellWords(taken)))
      .EndLine();
  for (const TSniffFinding& f : dialect.Findings)
    if (f.Ambiguous) err.Text("lstore: --auto: " + f.Subject + " is open: " + f.Evidence).EndLine();
  for (const std::string& note : notes) err.Text("lstore: --auto: " + note).EndLine();
}

// "show, count, find and explain --file": the commands that read a table
// from FILE - (or --file -), in the table's order.
std::string StandardInputReaders(const TCommandLine& line) {
  std::vector<std::string> readers;
  for (const TDeclaredCommand& c : line.Commands) {
    if (!c.Entry->ReadsTableFromInput) continue;
    const std::string name(c.Entry->Name);
    if (c.App->get_option_no_throw("FILE") != nullptr) readers.push_back(name);
    if (c.App->get_option_no_throw("--file") != nullptr) readers.push_back(name + " --file");
  }
  std::string text;
  for (std::size_t i = 0; i < readers.size(); ++i)
    text += (i == 0 ? "" : i + 1 == readers.size() ? " and " : ", ") + readers[i];
  return text;
}

// Standard input goes to one reader at most, and never to a table that
// would be written back.
void CheckStandardInput(const TCommandLine& line, const TDeclaredCommand& command,
                        const TGlobalOptions& options) {
  const TCommandEntry& entry = *command.Entry;
  const bool clipboardReadsIt = options.ClipboardFile == "-";
  if (clipboardReadsIt && !entry.InputIsItsOwn.empty())
    throw EUsageError("--clipboard-file - reads standard input, " +
                      std::string(entry.InputIsItsOwn));
  const bool fileIsIt = Given(*command.App, "FILE") == "-";
  if (fileIsIt && !entry.ReadsTableFromInput)
    throw EUsageError("FILE - (standard input) is read only by " + StandardInputReaders(line));
  if ((fileIsIt || Given(*command.App, "--file") == "-") && clipboardReadsIt)
    throw EUsageError("--clipboard-file - and FILE - would both read standard input");
}

int Run(int argc, char** argv) {
  // Large loads show their progress on a terminal's standard error.
  const TProgressScope progress;
  const std::unique_ptr<TCommandLine> line =
      MakeCommandLine({DefaultPackageFile(), FilterReferenceFile()});
  CLI::App& app = line->App;
  const TGlobalArgs& a = line->Args;

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::CallForVersion&) {
    TGlobalOptions options;
    options.Package = a.Package;  // when given before --version
    RunVersion(options);
    return 0;
  } catch (const CLI::ParseError& e) {
    // The words of the command line are the user's, and may be anything.
    TVisibleOut err(std::cerr);
    if (const std::optional<std::string> unknown = UnknownCommand(app, argc, argv)) {
      err.Lines("lstore: " + *unknown).EndLine();  // its words shown visibly already
      return kExitUsage;
    }
    err.Message(std::string("lstore: ") + e.what()).EndLine();
    err.Message("Run 'lstore --help' for more information.").EndLine();
    return kExitUsage;
  }

  CheckThreadsVariable();
  RequireFileNames(app);
  const TDeclaredCommand* command = line->Parsed();
  if (command == nullptr) throw std::logic_error("no command was parsed");

  TGlobalOptions options = GlobalOptionsOf(app, a);
  if (a.Auto) TakeAutoDialect(*command, options);
  // The letters that a case-insensitive filter folds: those of UTF-8 text,
  // as terminals and most files hold it today, or with --oem those of code
  // page 1251, in which the component hands OEM text out.
  SelectCodePage(options.Settings.Oem ? 1251 : 65001);
  CheckStandardInput(*line, *command, options);
  if (app.count("--clipboard-limit") > 0)
    SetClipboardLimit(ParseByteCount(a.ClipboardLimit, "--clipboard-limit"));
  if (!command->Entry->SetsUpClipboard) SetUpClipboard(options);
  return command->Command->Run(options, *command->App);
}

// Reports the error that ended the run and answers the exit status. When
// standard output failed, that is said (the error in hand may be only its
// echo, a later write to the failed stream) and the job failed.
int Report(const TCheckedStdout& output, const std::exception& e, int status) {
  const std::optional<EInOutError>& outputError = output.GetError();
  const bool echo = outputError && (dynamic_cast<const std::ios_base::failure*>(&e) != nullptr ||
                                    outputError->GetMessage() == e.what());
  // Data may stand in a message (a key, a field name, a file name): shown visibly.
  TVisibleOut err(std::cerr);
  if (!echo) {
    err.Message("lstore: " + ErrorMessage(e)).EndLine();
    // A filter's caret and hint.
    err.Lines(FilterErrorDetails(e));
  }
  if (!outputError) return status;
  err.Message("lstore: " + outputError->GetMessage()).EndLine();
  return kExitFailed;
}

}  // namespace

int RunLstore(int argc, char** argv) noexcept {
  try {
    const TCheckedStdout output;
    try {
      const int status = Run(argc, argv);
      output.Flush();  // the last bytes: a failure here fails the job too
      return status;
    } catch (const EUsageError& e) {
      return Report(output, e, kExitUsage);
    } catch (const std::exception& e) {
      return Report(output, e, kExitFailed);
    }
  } catch (...) {
    return kExitFailed;  // even writing the message failed
  }
}
