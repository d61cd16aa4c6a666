// The command line of lstore (see Cli.h): CLI11 declares the options and
// commands and writes the help; the jobs are in Commands.cpp and Shell.cpp.
#include "tools/lstore/Cli.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "host/app/Clipboard.h"
#include "host/rtl/VisibleText.h"
#include "host/ui/Browser.h"
#include "tools/lstore/Browse.h"
#include "tools/lstore/CheckedOutput.h"
#include "tools/lstore/Commands.h"
#include "tools/lstore/PackageSession.h"
#include "tools/lstore/ProgressBar.h"
#include "tools/lstore/Shell.h"
#include "tools/lstore/ShellCommands.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

TTextFormat FormatOf(const std::string& name) {
  if (name == "table") return tfTable;
  if (name == "json") return tfJson;
  if (name == "tsv") return tfTsv;
  return ::isatty(STDOUT_FILENO) ? tfTable : tfTsv;  // not given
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

// Everything the command line fills in.
struct TArgs {
  std::string Package;
  std::string Divider, Quote;
  bool Oem = false;
  std::string ClipboardFile;
  std::string ClipboardLimit;

  std::string File, Key, Expression, Form;
  std::string Filter;
  bool CaseInsensitive = false, NoPartial = false;
  std::string Fields;  // names separated by commas
  std::string Limit;   // a whole number from 0, checked after parsing
  std::string Format;
  std::string ExplainFile;
  bool Create = false;
};

void AddFormat(CLI::App& command, TArgs& a) {
  command
      .add_option("--format", a.Format,
                  "table (aligned, for people), tsv or json; default: table on a terminal, "
                  "else tsv")
      ->check(CLI::IsMember({"table", "tsv", "json"}));
}

void AddFilterOptions(CLI::App& command, TArgs& a) {
  command.add_flag("--case-insensitive", a.CaseInsensitive,
                   "FilterOptions: case-insensitive comparison (reaches the filter blob)");
  command.add_flag("--no-partial", a.NoPartial,
                   "FilterOptions: no partial comparison (reaches the filter blob)");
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

constexpr const char* kFooter =
    "Tables are delimited text files: one record a line, the first line names the fields.\n"
    "Every table is a TLineStore created from the loaded package.\n"
    "Exit status: 0 done, 1 the job failed (or find found nothing), 2 wrong usage.\n"
    "Environment: LST_THREADS=N runs large jobs (load, save, search) on at most N threads;\n"
    "by default on as many as the CPUs this process may use (its affinity mask and CPU\n"
    "quota), so under 'taskset -c 0' lstore starts no helper thread.\n"
    "Run 'lstore COMMAND --help' for a command's arguments.";

int Run(int argc, char** argv) {
  // Large loads show their progress on a terminal's standard error.
  const TProgressScope progress;
  TArgs a;
  CLI::App app(
      "lstore: browse, filter, find, edit and convert delimited text files as database "
      "tables, through the lstpkg component package.",
      "lstore");
  app.footer(kFooter);
  app.fallthrough();  // options of lstore may follow the command
  app.require_subcommand(1);
  app.add_option("--package", a.Package,
                 "the component package to load (default: " + DefaultPackageFile() + ")")
      ->type_name("PATH");
  app.add_option("--divider", a.Divider,
                 "field divider: one character, or tab, comma, semicolon (default: tab)")
      ->type_name("C");
  app.add_option("--quote", a.Quote, "quote character, or none (default: \")")->type_name("C|none");
  app.add_flag("--oem", a.Oem, "the file is OEM text (CP866; WinText false)");
  app.add_option("--clipboard-file", a.ClipboardFile,
                 "the clipboard holds this file's bytes ('-': standard input); without it the "
                 "system clipboard if there is one, else an empty one")
      ->type_name("PATH");
  app.add_option("--clipboard-limit", a.ClipboardLimit,
                 "read at most this much clipboard text: bytes, or with K, M or G (default: 1G, "
                 "or the memory available when less)")
      ->type_name("SIZE");

  CLI::App* show = app.add_subcommand("show", "print the records in view");
  show->add_option("FILE", a.File, "the table file")->required();
  show->add_option("--filter", a.Filter, "a filter expression, e.g. \"City = 'Oslo'\"")
      ->type_name("EXPR");
  AddFilterOptions(*show, a);
  show->add_option("--fields", a.Fields, "the fields to print, in this order (default: all)")
      ->type_name("A,B");
  show->add_option("--limit", a.Limit, "print at most N records")->type_name("N");
  AddFormat(*show, a);

  CLI::App* browse = app.add_subcommand(
      "browse",
      "look at and edit the table in a terminal grid (? in it lists the keys); on quitting, a "
      "changed table is written back if you say so");
  browse->add_option("FILE", a.File, "the table file")->required();
  browse->add_option("--filter", a.Filter, "a filter expression to start with")->type_name("EXPR");
  AddFilterOptions(*browse, a);
  browse->footer(BrowseKeysHelp());

  CLI::App* count = app.add_subcommand("count", "print the number of records in view");
  count->add_option("FILE", a.File, "the table file")->required();
  count->add_option("--filter", a.Filter, "a filter expression")->type_name("EXPR");

  CLI::App* find = app.add_subcommand(
      "find",
      "FindKey on the first field: print the record number, a TAB and the record; "
      "exit status 1 when no record has the key");
  find->add_option("FILE", a.File, "the table file")->required();
  find->add_option("KEY", a.Key, "the key, compared exactly (case counts)")->required();

  CLI::App* explain = app.add_subcommand(
      "explain",
      "print a filter's parsed tree, its decoded filter blob, and 'blob: ' with the "
      "blob in hexadecimal");
  explain
      ->add_option("EXPR", a.Expression,
                   "the filter expression ('--' before one that "
                   "begins with '-')")
      ->required();
  CLI::Option* explainFields =
      explain->add_option("--fields", a.Fields, "string fields, numbered in this order")
          ->type_name("A,B,...");
  CLI::Option* explainFile =
      explain->add_option("--file", a.ExplainFile, "take the fields from this table file")
          ->type_name("FILE");
  explainFields->excludes(explainFile);
  AddFilterOptions(*explain, a);

  CLI::App* paste = app.add_subcommand(
      "paste",
      "append the clipboard's rows to the table (PasteFromClipboard), write it back, "
      "and print how many records were appended");
  paste->add_option("FILE", a.File, "the table file")->required();

  CLI::App* import =
      app.add_subcommand("import",
                         "create or replace FILE with the clipboard's table (first line: the field "
                         "names) through CreateFromClipboard; print the number of records");
  import->add_option("FILE", a.File, "the table file to write")->required();

  CLI::App* form = app.add_subcommand("form", "keep a table inside a form file");
  form->require_subcommand(1);
  CLI::App* formSave =
      form->add_subcommand("save",
                           "write FORM holding a TLineStore that keeps FILE's table "
                           "(KeepData)");
  formSave->add_option("FORM", a.Form, "the form file to write")->required();
  formSave->add_option("FILE", a.File, "the table file")->required();
  CLI::App* formShow = form->add_subcommand("show", "print the table kept in FORM");
  formShow->add_option("FORM", a.Form, "the form file")->required();
  AddFormat(*formShow, a);
  CLI::App* formExtract =
      form->add_subcommand("extract", "write the table kept in FORM to FILE as a delimited file");
  formExtract->add_option("FORM", a.Form, "the form file")->required();
  formExtract->add_option("FILE", a.File, "the table file to write")->required();

  app.add_subcommand("info",
                     "print the package's description, version block, required packages, "
                     "units, the host version and the palette");

  CLI::App* shell = app.add_subcommand(
      "shell", "a dataset shell over one TLineStore: one command a line from standard input");
  shell->add_option("FILE", a.File, "the table file to open first")->type_name("");
  shell->add_flag("--create", a.Create,
                  "a missing FILE starts as a new table with the names of --fields");
  shell
      ->add_option("--fields", a.Fields,
                   "the field names of the new table (with --create), separated by commas")
      ->type_name("A,B,...");
  shell->footer(ShellHelp());

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, std::cout, std::cerr);
  } catch (const CLI::ParseError& e) {
    std::cerr << "lstore: " << VisibleText(e.what())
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
  if (app.count("--clipboard-file") > 0) options.ClipboardFile = a.ClipboardFile;
  if (*shell && options.ClipboardFile == "-")
    throw EUsageError(
        "--clipboard-file - reads standard input, where the shell reads its commands");
  if (*browse && options.ClipboardFile == "-")
    throw EUsageError("--clipboard-file - reads standard input, where browse reads its keys");

  if (app.count("--clipboard-limit") > 0)
    SetClipboardLimit(ParseByteCount(a.ClipboardLimit, "--clipboard-limit"));
  if (!*shell) SetUpClipboard(options);  // the shell sets its own up after its first open

  TViewOptions view;
  view.File = a.File;
  view.Filter = a.Filter;
  view.CaseInsensitive = a.CaseInsensitive;
  view.NoPartial = a.NoPartial;
  view.Fields = SplitNames(a.Fields);
  if (show->count("--limit") > 0) view.Limit = ParseLimit(a.Limit, "--limit");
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
    RunCount(options, view);
  } else if (*find) {
    if (!RunFind(options, a.File, a.Key)) {
      std::cerr << "lstore: no record has the key '" << VisibleText(a.Key) << "'\n";
      return kExitFailed;
    }
  } else if (*explain) {
    std::optional<std::vector<std::string>> fields;
    std::optional<std::string> file;
    if (explainFields->count() > 0) fields = SplitNames(a.Fields);
    if (explainFile->count() > 0) file = a.ExplainFile;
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
  if (!echo) std::cerr << "lstore: " << VisibleText(e.what()) << '\n';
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
