// lstore show FILE: the records in view, in a text form.
#include <unistd.h>

#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/session/Activity.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

class TShowCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces& places) override {
    AddTableFile(command, FView, "the table file; - reads standard input");
    command.footer(
        "Filter expressions (--filter): the grammar and examples in the manual\n"
        "(FILTER EXPRESSIONS), the full reference in " +
        places.FilterReference + ".");
    AddFilter(command, FView,
              "show only the records this expression keeps, e.g. \"City = 'Oslo'\"");
    command
        .add_option("--fields", FFields,
                    "the fields to print, in this order (default: all): names, \"quoted, "
                    "names\", 1-based positions (3) and ranges (4-6); a later field of a "
                    "repeated name is NAME#2, NAME#3, as json output keys it")
        ->type_name("A,B");
    command.add_option("--offset", FOffset, "skip the first N of the records shown")
        ->type_name("N");
    command.add_option("--limit", FLimit, "print at most N records")->type_name("N");
    command.add_flag("--ragged", FRagged,
                     "show the fields that records have beyond the header as more columns, "
                     "named by their place in the line: Field4, Field5, ... after a header of "
                     "three (as many as the widest record has; without --ragged a note on "
                     "standard error says that there are such records)");
    AddSort(command, FView);
    AddStream(command, FView);
    AddFormat(command, FFormat);
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TViewOptions view = ViewOf(FView, command);
    TRecordRange range;
    if (command.count("--limit") > 0) range.Limit = ParseLimit(FLimit, "--limit");
    if (command.count("--offset") > 0) range.Offset = ParseLimit(FOffset, "--offset");
    const TTextFormat format = FormatOf(FFormat);
    RequireFilterExpression(FView, command);
    const std::vector<TFieldItem> fields = ParseFieldList(FFields, "--fields", fuSelect);

    TPackageSession session(PackageFileOf(options));
    if (StreamsView(options, view)) {
      TDataSet& table = OpenStreamView(session, options, view);
      const TActivity writing("writing the records of '" + view.File + "'");
      StreamTable(session, table, SelectFieldList(table, fields), format, range, {FRagged});
      table.Close();
      return 0;
    }
    TDataSet& table = OpenView(session, options, view);
    {
      const TActivity writing("writing the records of '" + view.File + "'");
      // Into a pipe or a file a long output shows how far it is, as a long
      // load does (on a terminal the records themselves show it).
      const bool intoFile = ::isatty(STDOUT_FILENO) == 0;
      // An empty file is a table without fields: it has no field to select.
      const std::vector<TField*> selected =
          HoldsNoFields(table) ? std::vector<TField*>() : SelectFieldList(table, fields);
      WriteTable(session, table, selected, format, range,
                 intoFile ? std::string_view(view.File) : std::string_view(), {FRagged});
    }
    table.Close();
    return 0;
  }

 private:
  TViewArgs FView;
  std::string FFields;  // names separated by commas
  std::string FOffset;  // a whole number from 0, checked after parsing
  std::string FLimit;   // the same
  std::string FFormat;
  bool FRagged = false;
};

}  // namespace

std::unique_ptr<TCommand> MakeShowCommand() {
  return std::make_unique<TShowCommand>();
}
