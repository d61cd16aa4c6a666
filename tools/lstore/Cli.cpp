// Running lstore's command line (see Cli.h): CommandLine.cpp declares it,
// CLI11 parses it and writes the help; the jobs are in Commands.cpp and
// Shell.cpp.
#include "tools/lstore/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <optional>
#include <string_view>

#include "host/app/Clipboard.h"
#include "host/rtl/Locale.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/Activity.h"
#include "tools/lstore/Browse.h"
#include "tools/lstore/CheckedOutput.h"
#include "tools/lstore/CommandLine.h"
#include "tools/lstore/Commands.h"
#include "tools/lstore/PackageSession.h"
#include "tools/lstore/ProgressBar.h"
#include "tools/lstore/Shell.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

TTextFormat FormatOf(const std::string& name) {
  if (name == "table") return tfTable;
  if (name == "json") return tfJson;
  if (name == "tsv") return tfTsv;
  if (name == "csv") return tfCsv;
  if (name == "markdown") return tfMarkdown;
  if (name == "raw") return tfRaw;
  return ::isatty(STDOUT_FILENO) ? tfTable : tfTsv;  // not given
}

// The edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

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

// "A,B" -> {"A", "B"}; "" -> {}.
std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> names;
  if (list.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    names.push_back(list.substr(start, comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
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

int Run(int argc, char** argv) {
  // Large loads show their progress on a terminal's standard error.
  const TProgressScope progress;
  const std::unique_ptr<TCommandLine> line =
      MakeCommandLine({DefaultPackageFile(), FilterReferenceFile()});
  CLI::App& app = line->App;
  const TArgs& a = line->Args;
  CLI::App* show = app.get_subcommand("show");
  CLI::App* browse = app.get_subcommand("browse");
  CLI::App* count = app.get_subcommand("count");
  CLI::App* find = app.get_subcommand("find");
  CLI::App* explain = app.get_subcommand("explain");
  CLI::App* paste = app.get_subcommand("paste");
  CLI::App* import = app.get_subcommand("import");
  CLI::App* formSave = app.get_subcommand("form")->get_subcommand("save");
  CLI::App* formShow = app.get_subcommand("form")->get_subcommand("show");
  CLI::App* formExtract = app.get_subcommand("form")->get_subcommand("extract");
  CLI::App* shell = app.get_subcommand("shell");
  const CLI::Option* explainFields = explain->get_option("--fields");
  const CLI::Option* explainFile = explain->get_option("--file");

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
    if (const std::optional<std::string> unknown = UnknownCommand(app, argc, argv)) {
      std::cerr << "lstore: " << *unknown << '\n';
      return kExitUsage;
    }
    std::cerr << "lstore: " << VisibleMessage(e.what())
              << "\nRun 'lstore --help' for more information.\n";
    return kExitUsage;
  }

  CheckThreadsVariable();
  RequireFileNames(app);

  TGlobalOptions options;
  options.Package = a.Package;
  if (app.count("--divider") > 0) options.Settings.Divider = ParseDivider(a.Divider, "--divider");
  if (app.count("--quote") > 0) options.Settings.Quote = ParseQuote(a.Quote, "--quote");
  options.Settings.Oem = a.Oem;
  options.Settings.NoHeader = a.NoHeader;
  // One character or none, as the quote character is given.
  if (app.count("--comment") > 0) options.Settings.Comment = ParseQuote(a.Comment, "--comment");
  if (app.count("--line-end") > 0) options.Settings.LineEnd = ParseLineEnd(a.LineEnd, "--line-end");
  if (app.count("--clipboard-file") > 0) options.ClipboardFile = a.ClipboardFile;
  if (app.count("--types") > 0) options.Settings.FieldTypes = ParseFieldTypes(a.Types, "--types");
  options.Settings.InferTypes = a.InferTypes;
  // The letters that a case-insensitive filter folds: those of UTF-8 text,
  // as terminals and most files hold it today, or with --oem those of code
  // page 1251, in which the component hands OEM text out.
  SelectCodePage(a.Oem ? 1251 : 65001);
  if (*shell && options.ClipboardFile == "-")
    throw EUsageError(
        "--clipboard-file - reads standard input, where the shell reads its commands");
  if (*browse && options.ClipboardFile == "-")
    throw EUsageError("--clipboard-file - reads standard input, where browse reads its keys");

  // Standard input as the table: only where it is read, never written back.
  const bool readsOnly = *show || *count || *find;
  if (a.File == "-" && !readsOnly)
    throw EUsageError(
        "FILE - (standard input) is read only by show, count, find and explain --file");
  if (a.File == "-" || (*explain && a.ExplainFile == "-")) {
    if (options.ClipboardFile == "-")
      throw EUsageError("--clipboard-file - and FILE - would both read standard input");
  }
  if (app.count("--clipboard-limit") > 0)
    SetClipboardLimit(ParseByteCount(a.ClipboardLimit, "--clipboard-limit"));
  if (!*shell) SetUpClipboard(options);  // the shell sets its own up after its first open

  TViewOptions view;
  view.File = a.File == "-" ? kStandardInputFile : a.File;
  view.Filter = a.Filter;
  view.CaseInsensitive = a.CaseInsensitive;
  view.NoPartial = a.NoPartial;
  if (show->count("--sort") + browse->count("--sort") + find->count("--sort") > 0)
    view.Sort = ParseSortList(a.Sort, "--sort");
  view.Fields = SplitNames(a.Fields);
  if (show->count("--limit") > 0) view.Limit = ParseLimit(a.Limit, "--limit");
  if (show->count("--offset") > 0) view.Offset = ParseLimit(a.Offset, "--offset");
  view.Format = FormatOf(a.Format);

  if (*show) {
    if (show->count("--filter") > 0 && a.Filter.empty())
      throw EUsageError("--filter wants an expression");
    RunShow(options, view);
  } else if (*browse) {
    if (browse->count("--filter") > 0 && a.Filter.empty())
      throw EUsageError("--filter wants an expression");
    RunBrowse(options, view);
  } else if (*count) {
    if (count->count("--filter") > 0 && a.Filter.empty())
      throw EUsageError("--filter wants an expression");
    RunCount(options, view);
  } else if (*find) {
    if (a.Keys.size() > 1 && view.Sort.empty())
      throw EUsageError("find takes one KEY; more than one need --sort");
    if (!RunFind(options, view, a.Keys)) {
      std::string keys;
      for (const std::string& key : a.Keys)
        keys += (keys.empty() ? "'" : ", '") + VisibleText(key) + "'";
      std::cerr << "lstore: no record has the key" << (a.Keys.size() > 1 ? "s " : " ") << keys
                << '\n';
      return kExitFailed;
    }
  } else if (*explain) {
    std::optional<std::vector<std::string>> fields;
    std::optional<std::string> file;
    if (explainFields->count() > 0) fields = SplitNames(a.Fields);
    if (explainFile->count() > 0) file = a.ExplainFile == "-" ? kStandardInputFile : a.ExplainFile;
    RunExplain(options, a.Expression, fields, file, a.CaseInsensitive, a.NoPartial);
  } else if (*paste) {
    RunPaste(options, a.File);
  } else if (*import) {
    RunImport(options, a.File);
  } else if (*formSave) {
    RunFormSave(options, a.Form, a.File);
  } else if (*formShow) {
    RunFormShow(options, a.Form, view.Format);
  } else if (*formExtract) {
    RunFormExtract(options, a.Form, a.File);
  } else if (*shell) {
    TShellOptions shellOptions;
    if (!a.File.empty()) shellOptions.File = a.File;
    shellOptions.Create = a.Create;
    shellOptions.Fields = SplitNames(a.Fields);
    if (a.Create && a.File.empty()) throw EUsageError("--create wants the FILE to create");
    if (a.Create && shellOptions.Fields.empty())
      throw EUsageError("--create wants the field names: --fields A,B,...");
    if (!a.Create && shell->count("--fields") > 0)
      throw EUsageError("--fields names the fields of a new table: give --create too");
    for (const std::string& name : shellOptions.Fields) {
      if (name.empty() || name.find_first_of("\t\r\n") != std::string::npos)
        throw EUsageError(
            "--fields wants names without TAB or line ends, separated by "
            "commas: '" +
            a.Fields + "'");
    }
    return RunShell(options, shellOptions);
  } else if (!a.File.empty()) {  // info FILE
    RunFields(options, view);
  } else {
    RunInfo(options);
  }
  return 0;
}

// Reports the error that ended the run and answers the exit status. When
// standard output failed, that is said (the error in hand may be only its
// echo, a later write to the failed stream) and the job failed.
int Report(const TCheckedStdout& output, const std::exception& e, int status) {
  const std::optional<EInOutError>& outputError = output.GetError();
  const bool echo = outputError && (dynamic_cast<const std::ios_base::failure*>(&e) != nullptr ||
                                    outputError->GetMessage() == e.what());
  // Data may stand in a message (a key, a field name, a file name): shown visibly.
  if (!echo) std::cerr << "lstore: " << VisibleMessage(ErrorMessage(e)) << '\n';
  if (!outputError) return status;
  std::cerr << "lstore: " << outputError->GetMessage() << '\n';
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
