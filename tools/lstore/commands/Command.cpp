// What the commands share (see Command.h).
#include "tools/lstore/commands/Command.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "host/classes/PropInfo.h"
#include "tools/lstore/output/StreamedRecords.h"
#include "tools/lstore/session/PackageSession.h"

// Holds the steps that table commands share between parsing and output. The Add functions bind
// options to a caller's TViewArgs or format string, which CLI11 fills while it parses; ViewOf,
// UnsortedViewOf and FormatOf then turn those raw values into the view and the text form a job
// works with. Once a table is open, SelectFieldList picks its fields, and WriteTable or
// StreamTable sends its records to standard output. Notes go to standard error, so that piped
// records are not mixed with them.
const char* const kLstoreFooter =
    "Tables are delimited text files: one record a line, the first line names the fields.\n"
    "FILE - is standard input, read to its end, for show, count, find, stats, freq, group\n"
    "and explain --file (a file named - is ./-), as lstore's own tsv unless --from,\n"
    "--divider or --quote say otherwise, and its first 4 MiB for sniff; the commands that\n"
    "write a table refuse it.\n"
    "Exit status: 0 done, 1 the job failed (or find found nothing), 2 wrong usage.\n"
    "Environment: LST_THREADS=N runs large jobs (load, save, search) on at most N threads;\n"
    "by default on as many as the CPUs this process may use (its affinity mask and CPU\n"
    "quota), so under 'taskset -c 0' lstore starts no helper thread.\n"
    "Run 'lstore COMMAND --help' for a command's arguments.\n"
    "\n"
    "For library users: every table is a TLineStore created from the loaded package, and\n"
    "the options set its published properties: --from tsv EscapeChar \\ and SepChar none,\n"
    "--divider DivChar (comma also QuotedLineBreaks; blanks BlankDivider), --trim\n"
    "TrimBlanks, --quote SepChar, --oem WinText (false), --comment CommentChar,\n"
    "--no-header HeaderLine (false), --names ColumnNames (and HeaderLine false),\n"
    "--line-end LineEnd (keep is leAsRead; the component's own default is crlf),\n"
    "--reformat PreserveText false (lstore sets it true; the component's own default is\n"
    "false), --types FieldTypes, --infer-types InferTypes, --filter Filter and Filtered\n"
    "with ExtendedFilters and ApplyFilterOptions (which lstore sets, so that\n"
    "--case-insensitive and --no-partial, the FilterOptions, take effect), --sort\n"
    "IndexFieldNames (with --case-insensitive IndexCaseInsensitive, --sort-natural\n"
    "IndexNaturalOrder). find calls FindKey (by halving with --sort), paste\n"
    "PasteFromClipboard, import CreateFromClipboard; form save writes a form whose\n"
    "TLineStore keeps its table (KeepData).";

TCommand::~TCommand() = default;

// CLI11 keeps a reference to args.File and writes into it while parsing, so args must stay at its
// address until then; the same holds for what the other Add functions bind.
void AddTableFile(CLI::App& command, TViewArgs& args, const std::string& help) {
  command.add_option("FILE", args.File, help)->required();
}

void AddFilter(CLI::App& command, TViewArgs& args, const std::string& help) {
  command
      .add_option("--filter", args.Filter,
                  help + " (comparisons, and, or, not, LIKE, IN and '*' wildcards)")
      ->type_name("EXPR");
  // A command that calls AddFilter must not call AddFilterOptions as well: CLI11 throws when the
  // same option name is added twice to one command.
  AddFilterOptions(command, args);
}

void AddFilterOptions(CLI::App& command, TViewArgs& args) {
  command.add_flag("--case-insensitive", args.CaseInsensitive,
                   "the filter compares texts without regard to case (in LIKE, IN and wildcards "
                   "too): ASCII, and the Latin, Greek and Cyrillic letters of UTF-8 (with --oem: "
                   "of code page 1251)");
  command.add_flag("--no-partial", args.NoPartial,
                   "a '*' in the filter's texts is a star, not \"any run of characters\"");
}

void AddStream(CLI::App& command, TViewArgs& args) {
  command.add_flag("--stream", args.Stream,
                   "read the file straight through, record by record, instead of holding it as "
                   "a table: in bounded memory, also from standard input (zcat big.tsv.gz | "
                   "lstore count - --stream ...); not with --sort or --infer-types. A file "
                   "larger than the memory lstore may use is streamed without being asked, "
                   "with a note");
}

void AddTablePath(CLI::App& command, TViewArgs& args) {
  command.add_flag("--table", args.Table,
                   "hold the file as a table and count from it, as the jobs that need the whole "
                   "table do; without it a file that every reading option lets stream is read "
                   "straight through (the same answer, in less time and memory)");
}

// ViewOf looks this option up by the name "--sort". If the name changed only here, the lookup
// would answer null and a given sort would be dropped without an error.
void AddSort(CLI::App& command, TViewArgs& args) {
  command
      .add_option("--sort", args.Sort,
                  "sort the records by these fields: names, \"quoted, names\", positions 3 or "
                  "ranges 4-6, '-' before one for descending; each field in its type's order "
                  "(text byte by byte, or with --case-insensitive without regard to case, as "
                  "the filter compares), equal records in the file's order; the file keeps its "
                  "own")
      ->type_name("A,-B");
  command.add_flag("--sort-natural", args.SortNatural,
                   "with --sort: numbers in texts sort as numbers, file2 before file10 and v1.9 "
                   "before v1.10 (leading zeros do not count: a01 and a1 are equal there); "
                   "typed fields keep their values' order");
}

namespace {

// The forms of --format, and what each is; raw only for the records of a
// table.
constexpr const char* kFormatsHelp =
    "table (aligned, for people), tsv (TAB between fields; a backslash, TAB, LF, CR and zero "
    "byte in a value as \\\\, \\t, \\n, \\r, \\0; piped into 'lstore show -' or read --from "
    "tsv it gives the same records back), json (a typed value as a number or true/false, as "
    "written where JSON reads it so, else in its type's plain form; dates as strings in that "
    "form; null for none), csv (RFC 4180: commas, quotes where needed, CR LF), markdown (a pipe "
    "table, | as \\|)";
// Kept apart from kFormatsHelp because AddFormat puts the text on raw between the two. It has to
// agree with the last return of FormatOf, which makes the choice described.
constexpr const char* kDefaultFormatHelp = "; default: table on a terminal, else tsv";

}  // namespace

// A word outside the list fails while parsing, before a command runs. Without the option `format`
// keeps its value, and an empty string is what makes FormatOf choose by the terminal.
void AddFormat(CLI::App& command, std::string& format) {
  command
      .add_option("--format", format,
                  "the form of the output: " + std::string(kFormatsHelp) +
                      " or raw (the table's own format: its divider, quoting, escapes, code page "
                      "and line ends, each record as its write-back writes it, a short record "
                      "short and the fields beyond the header after it; it differs from the file "
                      "only in leaving out the comments and the byte-order mark and in ending "
                      "the last line; read with the same options, and --from raw for FILE -, it "
                      "gives the same records back)" +
                      kDefaultFormatHelp +
                      ". Every form shows a value as the file has it, a typed one too (one set "
                      "through the shell in its type's plain form). The table takes its column "
                      "widths from the first 1,000 records and cuts a wider value after them "
                      "with an ellipsis, as it does one wider than the terminal; the other forms "
                      "keep every value whole. --divider and --quote choose how FILE is read, "
                      "never how csv is written")
      ->check(CLI::IsMember({"table", "tsv", "json", "csv", "markdown", "raw"}));
}

// Leaving raw out of the list makes it a parse error, so FormatOf, which does know the word,
// cannot answer tfRaw for a command declared this way.
void AddResultFormat(CLI::App& command, std::string& format) {
  command
      .add_option("--format", format,
                  "the form of the output: " + std::string(kFormatsHelp) + kDefaultFormatHelp)
      ->check(CLI::IsMember({"table", "tsv", "json", "csv", "markdown"}));
}

TViewOptions UnsortedViewOf(const TViewArgs& args) {
  TViewOptions view;
  // Only a bare - becomes the marker for standard input. A path such as ./- does not compare
  // equal, passes through unchanged and so still names a file.
  view.File = args.File == "-" ? kStandardInputFile : args.File;
  view.Filter = args.Filter;
  view.CaseInsensitive = args.CaseInsensitive;
  view.NoPartial = args.NoPartial;
  view.Stream = args.Stream;
  view.Table = args.Table;
  // Sort and SortNatural keep their defaults here; ViewOf fills them in afterwards.
  return view;
}

TViewOptions ViewOf(const TViewArgs& args, const CLI::App& command) {
  TViewOptions view = UnsortedViewOf(args);
  // The lookup that does not throw lets a command without AddSort call ViewOf too: it gets null
  // and keeps the file's order.
  const CLI::Option* sort = command.get_option_no_throw("--sort");
  if (sort != nullptr && sort->count() > 0) {
    // Parsed only when the option was given, so that a list that comes out empty is wrong usage
    // rather than a silent fall back to the file's order.
    view.Sort = ParseFieldList(args.Sort, "--sort", fuOrder);
    if (view.Sort.empty()) throw EUsageError("--sort wants the fields to sort by");
  }
  // Checked after the list is parsed, since view.Sort is filled only then. With --sort-natural
  // alone view.Sort is still empty, and the flag is refused instead of having no effect.
  if (args.SortNatural && view.Sort.empty())
    throw EUsageError("--sort-natural orders the fields of --sort, and none is given");
  view.SortNatural = args.SortNatural;
  return view;
}

void RequireFilterExpression(const TViewArgs& args, const CLI::App& command) {
  // Null for a command that declares no --filter, which then passes. The count is what separates
  // an option given empty from one left out, as args.Filter is empty in both cases.
  const CLI::Option* filter = command.get_option_no_throw("--filter");
  if (filter != nullptr && filter->count() > 0 && args.Filter.empty())
    throw EUsageError("--filter wants an expression");
}

// The words must match the IsMember lists of AddFormat and AddResultFormat. One added there but
// not here would reach the last return and come out as table or tsv without an error.
TTextFormat FormatOf(const std::string& format) {
  if (format == "table") return tfTable;
  if (format == "json") return tfJson;
  if (format == "tsv") return tfTsv;
  if (format == "csv") return tfCsv;
  if (format == "markdown") return tfMarkdown;
  if (format == "raw") return tfRaw;
  // Asks about standard output alone: 'lstore show FILE | less' gets tsv even though standard
  // input and standard error are still the terminal.
  return ::isatty(STDOUT_FILENO) ? tfTable : tfTsv;  // not given
}

std::vector<TField*> SelectFieldList(TDataSet& table, const std::vector<TFieldItem>& items) {
  if (items.empty()) return SelectFields(table, {});
  std::vector<TField*> fields;
  // Names and positions are resolved one item at a time, so that they may be mixed and the result
  // keeps the order of the list: B,1 gives field B, then the table's first field.
  for (const TFieldItem& item : ExpandPositions(items, table)) {
    if (item.IsPosition()) {
      // Positions count from 1 and GetField from 0, so position 3 reads GetField(2). Only First is
      // looked at, which relies on ExpandPositions having split a range into single positions.
      fields.push_back(table.GetFields().GetField(item.First - 1));
    } else {
      // One name is asked for at a time, and front() takes its field. It needs a result that is
      // not empty, which holds because an unknown name raises instead of giving an empty list.
      fields.push_back(SelectFields(table, {item.Name}).front());
    }
  }
  return fields;
}

// Reads the open table's published properties rather than the command's options, so that raw
// output follows the settings the table actually has. The line break is the exception: the session
// answers it.
TRawDialect RawDialectOf(const TPackageSession& session, TDataSet& table) {
  TRawDialect dialect;
  dialect.Divider = GetCharProp(table, "DivChar");
  dialect.Quote = GetCharProp(table, "SepChar");
  // The property has the opposite sense: WinText false is what --oem sets, hence the negation.
  dialect.Oem = !GetBoolProp(table, "WinText");
  dialect.LineBreak = session.GetLineBreak(table);
  dialect.HeaderLine = GetBoolProp(table, "HeaderLine");
  dialect.Comment = GetCharProp(table, "CommentChar");
  dialect.Escape = GetCharProp(table, "EscapeChar");
  dialect.LineBreaks = GetBoolProp(table, "QuotedLineBreaks");
  dialect.Blanks = {GetBoolProp(table, "BlankDivider"), GetBoolProp(table, "TrimBlanks")};
  return dialect;
}

std::string SurplusFieldsText(const TPackageSession& session, TDataSet& table,
                              std::string_view shownBy) {
  const TSurplusSummary summary = session.GetSurplusSummary(table);
  // The empty string is the signal for nothing to say; NoteSurplusFields prints only when the text
  // is not empty.
  if (summary.Records <= 0) return {};
  const bool one = summary.Records == 1;
  const std::string than =
      GetBoolProp(table, "HeaderLine")
          ? std::string("the header")
          : "the table's " + std::to_string(table.GetFieldCount()) + " columns";
  return std::to_string(summary.Records) + (one ? " record has" : " records have") +
         " more fields than " + than + " (" + (one ? "at" : "first at") + " line " +
         std::to_string(summary.FirstLine) + "); they are kept on write-back; " +
         std::string(shownBy) + " shows them";
}

void NoteSurplusFields(const TPackageSession& session, TDataSet& table, std::string_view shownBy) {
  const std::string text = SurplusFieldsText(session, table, shownBy);
  if (!text.empty()) std::cerr << "note: " << text << '\n';
}

namespace {

// The cells of the terminal standard output is, or 0 when it is none.
std::size_t TerminalWidth() {
  winsize size{};
  if (::isatty(STDOUT_FILENO) == 0 || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  // A terminal that does not report its size leaves ws_col at 0, which callers then see just as
  // they see output that is no terminal.
  return size.ws_col;
}

}  // namespace

void StreamTable(const TPackageSession& session, TDataSet& table,
                 const std::vector<TField*>& fields, TTextFormat format, const TRecordRange& range,
                 const TTableExtras& extras) {
  // The surplus columns must be known before the first record is written, while a stream meets its
  // widest record only on the way. This and the next refusal come before the file's records are
  // read.
  if (extras.Ragged)
    throw EUsageError("--ragged needs the widest record before the first: not with --stream");
  if (format == tfRaw)
    throw EUsageError(
        "--format raw writes records with what their lines held beyond the "
        "fields: not with --stream; tsv, csv and json stream");
  std::vector<std::string> names;
  for (const TField* field : fields) names.push_back(field->GetFieldName());
  // This path takes no range, so an offset or a limit sends tsv through the general writer below,
  // whose sink is given the range.
  if (format == tfTsv && range.Offset == 0 && !range.Limit) {
    // Every record: formatted on the helper threads that read them.
    TStreamedTsv sink(std::cout, names);
    session.StreamRecords(table, fields, sink);
    // Finish must follow StreamRecords, as it closes the output once the last record is in. The
    // note on surplus fields comes after both, when the records it counts have been read.
    sink.Finish(HoldsNoFields(table));
    NoteSurplusFields(session, table, "--ragged");
    return;
  }
  const std::unique_ptr<TRecordWriter> writer =
      MakeRecordWriter(format, std::cout, names, ColumnTypes(fields), RawDialectOf(session, table));
  // Asks the writer rather than comparing formats, so that a form added later that needs a second
  // pass is refused too: the records go by only once.
  if (writer->GetPasses() > 1)
    throw EUsageError(
        "the aligned forms (table, markdown) measure every record before the "
        "first: not with --stream; tsv, csv and json stream");
  // The callback gets the table back as a void pointer, and its cast is valid only because &table
  // is a TDataSet*. Passing a pointer to another class here would compile and break the cast.
  TStreamedWriter sink(
      *writer, range, [](void* t) { return HoldsNoFields(*static_cast<TDataSet*>(t)); }, &table);
  session.StreamRecords(table, fields, sink);
  // A false answer from Finish leaves json without a document, so an empty array is written to
  // keep the output parsable; the other forms add nothing.
  if (!sink.Finish() && format == tfJson) std::cout << "[]\n";
  NoteSurplusFields(session, table, "--ragged");
}

void WriteTable(const TPackageSession& session, TDataSet& table, const std::vector<TField*>& fields,
                TTextFormat format, const TRecordRange& range, std::string_view progressSubject,
                const TTableExtras& extras) {
  // Comes before the dialect, the layout and the surplus note, none of which is needed for a table
  // without fields.
  if (HoldsNoFields(table)) {
    // An empty file: no names, no records.
    if (format == tfJson) std::cout << "[]\n";
    return;
  }
  // The values are matched by position, so their order must follow the declaration of
  // TRecordsOutput. Extras and the column width are set afterwards, as they depend on the format
  // and on --ragged.
  TRecordsOutput output{format,
                        range,
                        RawDialectOf(session, table),
                        session.GetRecordTexts(),
                        session.GetFieldText(),
                        session.GetRecordSides()};
  // Raw writes the surplus fields after the table's fields, as the write-back does.
  const bool rawShowsThem = format == tfRaw && fields == SelectFields(table, {});
  // Surplus fields are either shown or noted, not both. Raw output of all fields in table order
  // shows them by itself; raw with a --fields subset does not, so it needs --ragged or gets the
  // note.
  if (extras.Ragged && !rawShowsThem) output.Extras = session.GetSurplusSummary(table).MostFields;
  // Unlike in StreamTable the note precedes the records, since the table is already open and its
  // summary can be asked for at once.
  if (!extras.Ragged && !rawShowsThem) NoteSurplusFields(session, table, "--ragged");
  // On a terminal no value may push the columns after it off the screen.
  if (format == tfTable) output.Layout.MaxColumnWidth = TerminalWidth();
  WriteRecords(std::cout, table, fields, output, progressSubject);
}
