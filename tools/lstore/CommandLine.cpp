// The declaration of lstore's command line (see CommandLine.h).
#include "tools/lstore/CommandLine.h"

#include <filesystem>

#include "host/ui/Browser.h"
#include "tools/lstore/ShellCommands.h"

namespace {

// For show, form show and info. Without the option Format stays empty and FormatOf (Cli.cpp)
// chooses: table on a terminal, else tsv. A name added to the set below needs its line in FormatOf
// too, or it would pass the check and then be taken as not given.
void AddFormat(CLI::App& command, TArgs& a) {
  command
      .add_option("--format", a.Format,
                  "table (aligned, for people), tsv (TAB between fields; a backslash, TAB, LF "
                  "and CR in a value as \\\\, \\t, \\n, \\r), json, csv (RFC 4180: commas, "
                  "quotes where needed, CR LF), markdown (a pipe table, | as \\|) or raw (the "
                  "table's own format: its divider, quoting, code page and line ends, as its "
                  "write-back writes it, without its comments, each record with every field "
                  "shown; no header line with --no-header); default: table on "
                  "a terminal, else tsv. --divider and --quote choose how FILE is read, never "
                  "how csv is written")
      ->check(CLI::IsMember({"table", "tsv", "json", "csv", "markdown", "raw"}));
}

// For show, browse and find, which share Args.Sort. Run parses the text only when one of these
// three counts a --sort, so a further command given this option must join that sum, or its sort
// would be ignored.
void AddSort(CLI::App& command, TArgs& a) {
  command
      .add_option("--sort", a.Sort,
                  "show the records sorted by these fields (IndexFieldNames), '-' before one "
                  "for descending; in the order of each field's type (text: byte by byte), "
                  "equal ones in file order")
      ->type_name("A,-B");
}

// For show, browse, count and explain. FilterOptionsOf turns the two flags into option bits;
// OpenView sets them on a table only together with a filter text, so without --filter they change
// nothing there.
void AddFilterOptions(CLI::App& command, TArgs& a) {
  command.add_flag("--case-insensitive", a.CaseInsensitive,
                   "texts compare without regard to case: ASCII, and the Latin, Greek and "
                   "Cyrillic letters of UTF-8 (with --oem: of code page 1251) (FilterOptions; "
                   "lstore sets ApplyFilterOptions, so the options take effect)");
  command.add_flag("--no-partial", a.NoPartial,
                   "a '*' at the end of a text constant is a star, not \"begins with\"");
}

// The help's closing text, for the program and for each command that sets no footer of its own.
constexpr const char* kFooter =
    "Tables are delimited text files: one record a line, the first line names the fields.\n"
    "Every table is a TLineStore created from the loaded package.\n"
    "FILE - is standard input, read to its end, for show, count, find and explain --file\n"
    "(a file named - is ./-); the commands that write a table refuse it.\n"
    "Exit status: 0 done, 1 the job failed (or find found nothing), 2 wrong usage.\n"
    "Environment: LST_THREADS=N runs large jobs (load, save, search) on at most N threads;\n"
    "by default on as many as the CPUs this process may use (its affinity mask and CPU\n"
    "quota), so under 'taskset -c 0' lstore starts no helper thread.\n"
    "Run 'lstore COMMAND --help' for a command's arguments.";

}  // namespace

// With the name given, the help says "lstore" whatever path the program was started by; CLI11
// would otherwise take argv[0].
TCommandLine::TCommandLine()
    : App("lstore: browse, filter, find, edit and convert delimited text files as database "
          "tables, through the lstpkg component package.",
          "lstore") {}

// Goes two directories up from the running program: /usr/bin/lstore gives
// /usr/share/doc/lstpkg/filter-language.md. A failed lookup raises nothing and ends in the last
// return, whose text is a phrase for the help and not a path to open.
std::string FilterReferenceFile() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const auto installed = self.parent_path().parent_path() / "share/doc/lstpkg/filter-language.md";
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  return "docs/filter-language.md in the lstpkg sources";
}

// Only declares: parsing fills Args, and Run (Cli.cpp) then checks the values and picks the job. A
// command added here needs its own branch in Run, whose last branches serve info without asking
// for it: a command without one would print the package's or a table's description.
std::unique_ptr<TCommandLine> MakeCommandLine(const THelpPlaces& places) {
  auto line = std::make_unique<TCommandLine>();
  CLI::App& app = line->App;
  TArgs& a = line->Args;
  // CLI11 copies the footer and the fallthrough setting into a subcommand when that is added, so
  // both must be set before the first add_subcommand below.
  app.footer(kFooter);
  app.fallthrough();  // options of lstore may follow the command
  app.require_subcommand(1);
  // places.Package is only shown. What is loaded without the option is decided by PackageFile
  // (Commands.cpp), which finds Args.Package empty.
  app.add_option("--package", a.Package,
                 "the component package to load (default: " + places.Package + ")")
      ->type_name("PATH");
  // Like most options here, kept as text: Run calls ParseDivider only when the option was counted,
  // so an omitted one leaves the setting's default while an empty one given still reaches the
  // parser.
  app.add_option("--divider", a.Divider,
                 "field divider: one character, or tab, comma, semicolon (default: tab)")
      ->type_name("C");
  app.add_option("--quote", a.Quote, "quote character, or none (default: \")")->type_name("C|none");
  app.add_flag("--oem", a.Oem, "the file is OEM text (CP866; WinText false)");
  app.add_option("--types", a.Types,
                 "FieldTypes: type these fields (String, Integer, Largeint, Float, Boolean, "
                 "Date, DateTime); filters then compare their values, json writes numbers")
      ->type_name("NAME=TYPE,...");
  app.add_flag("--infer-types", a.InferTypes,
               "type every field by its values (InferTypes over the whole table; NA, N/A, NaN, "
               "null and None count as empty)");
  app.add_option("--comment", a.Comment,
                 "a line that begins with C is a comment: no record, not the header; comments "
                 "(and the empty lines among them) are written back where they stand "
                 "(CommentChar; none: no comments, the default)")
      ->type_name("C|none");
  app.add_flag("--no-header", a.NoHeader,
               "the file has no header line: every line is a record, the fields are Field1, "
               "Field2, ... (HeaderLine false), and no header is written back");
  app.add_option("--line-end", a.LineEnd,
                 "the line end a table is written back with: crlf, lf, or keep the file's own "
                 "(its first line end; CR LF for a new or empty file). Default: keep (the "
                 "component's own default is crlf)")
      ->type_name("crlf|lf|keep");
  // '-' passes here but Run refuses it with shell and browse, and beside a FILE that is '-' too:
  // two readers would share one standard input.
  app.add_option("--clipboard-file", a.ClipboardFile,
                 "the clipboard holds this file's bytes ('-': standard input); without it the "
                 "system clipboard if there is one, else an empty one")
      ->type_name("PATH");
  app.add_option("--clipboard-limit", a.ClipboardLimit,
                 "read at most this much clipboard text: bytes, or with K, M or G (default: 1G, "
                 "or the memory available when less)")
      ->type_name("SIZE");

  // The version text passed here is not printed: Run catches CallForVersion and calls RunVersion,
  // which loads the package to name its version as well.
  app.set_version_flag("--version", std::string(),
                       "print the version of lstore and of the package it loads, and exit");

  CLI::App* show = app.add_subcommand("show", "print the records in view");
  show->add_option("FILE", a.File, "the table file; - reads standard input")->required();
  // A footer set on a command replaces the copied one, so kFooter is appended to keep it.
  show->footer("Filter expressions (--filter) are described in " + places.FilterReference + ".\n" +
               kFooter);
  show->add_option("--filter", a.Filter, "a filter expression, e.g. \"City = 'Oslo'\"")
      ->type_name("EXPR");
  AddFilterOptions(*show, a);
  show->add_option("--fields", a.Fields,
                   "the fields to print, in this order (default: all); a later field of a "
                   "repeated name is NAME#2, NAME#3, as json output keys it")
      ->type_name("A,B");
  // Applied before the limit: --offset 10 --limit 5 prints records 11 to 15 of the view.
  show->add_option("--offset", a.Offset, "skip the first N records in view")->type_name("N");
  show->add_option("--limit", a.Limit, "print at most N records")->type_name("N");
  AddSort(*show, a);
  AddFormat(*show, a);

  CLI::App* browse = app.add_subcommand(
      "browse",
      "look at and edit the table in a terminal grid (? in it lists the keys); on quitting, a "
      "changed table is written back if you say so");
  browse->add_option("FILE", a.File, "the table file")->required();
  browse->add_option("--filter", a.Filter, "a filter expression to start with")->type_name("EXPR");
  AddFilterOptions(*browse, a);
  AddSort(*browse, a);
  browse->footer(BrowseKeysHelp());

  CLI::App* count = app.add_subcommand("count", "print the number of records in view");
  count->add_option("FILE", a.File, "the table file; - reads standard input")->required();
  count->add_option("--filter", a.Filter, "a filter expression")->type_name("EXPR");
  AddFilterOptions(*count, a);

  // Has no --filter, so Args.Filter stays empty and OpenView leaves the table unfiltered: the
  // search covers every record.
  CLI::App* find = app.add_subcommand(
      "find",
      "FindKey on the first field, or with --sort on the sort fields (by halving): print the "
      "record number, a TAB and the record; exit status 1 when no record has the key");
  find->add_option("FILE", a.File, "the table file; - reads standard input")->required();
  // Takes the words left after FILE, so FILE must be declared first: "find t.txt Oslo 5 --sort
  // City,Zip" gives the keys "Oslo" and "5". Run refuses several keys without --sort.
  find->add_option("KEY", a.Keys,
                   "the key, compared exactly (case counts); with --sort one for each leading "
                   "sort field")
      ->required();
  AddSort(*find, a);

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
  // Has its own field, not Args.File: Run refuses a File of '-' for commands other than show,
  // count and find, which would bar explain from standard input.
  CLI::Option* explainFile =
      explain
          ->add_option("--file", a.ExplainFile,
                       "take the fields from this table file (-: standard input)")
          ->type_name("FILE");
  // Both together are a usage error; RunExplain would otherwise use the file and ignore the names.
  // With neither, the expression is parsed against a data set without fields.
  explainFields->excludes(explainFile);
  AddFilterOptions(*explain, a);

  CLI::App* paste = app.add_subcommand(
      "paste",
      "append the clipboard's rows to the table (PasteFromClipboard), write it back, "
      "and print how many records were appended");
  paste->add_option("FILE", a.File, "the table file")->required();

  // Unlike paste, RunImport does not go through OpenView, so FILE need not exist yet.
  CLI::App* import =
      app.add_subcommand("import",
                         "create or replace FILE with the clipboard's table (first line: the field "
                         "names) through CreateFromClipboard; print the number of records");
  import->add_option("FILE", a.File, "the table file to write")->required();

  CLI::App* form = app.add_subcommand("form", "keep a table inside a form file");
  // Not covered by the program's own requirement: a bare "form" would match none of Run's form
  // branches and end up printing the package's information.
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
  // FORM comes first as in save, though here it is the file read and FILE the one written.
  formExtract->add_option("FORM", a.Form, "the form file")->required();
  formExtract->add_option("FILE", a.File, "the table file to write")->required();

  CLI::App* info = app.add_subcommand(
      "info",
      "print the package's description, version block, required packages, units, the host "
      "version and the palette; with FILE, the table's fields with their types and sizes");
  // Optional, and it selects the job: RunFields with a FILE, RunInfo without. --format acts only
  // on the former. An empty name is refused by RequireFileNames, so it cannot pass for no FILE.
  info->add_option("FILE", a.File, "the table file");
  AddFormat(*info, a);

  CLI::App* shell = app.add_subcommand(
      "shell", "a dataset shell over one TLineStore: one command a line from standard input");
  shell->add_option("FILE", a.File, "the table file to open first")->type_name("");
  // Run, not the parser, checks what belongs together: --create needs FILE and --fields, and
  // --fields without --create is refused.
  shell->add_flag("--create", a.Create,
                  "a missing FILE starts as a new table with the names of --fields");
  shell
      ->add_option("--fields", a.Fields,
                   "the field names of the new table (with --create), separated by commas")
      ->type_name("A,B,...");
  shell->footer(ShellHelp());

  return line;
}
