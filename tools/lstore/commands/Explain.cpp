// lstore explain EXPR: a filter's parsed tree, how a table evaluates it, and
// its filter blob (or why the blob cannot hold it), parsed against the
// fields of a table file or of a list of names, in the extended language
// lstore reads every filter in. With --sql, instead, the query that asks
// DuckDB or Spark the same question of the same file.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "filter/FilterExplain.h"
#include "filter/FilterParser.h"
#include "filter/FilterSql.h"
#include "host/classes/PropInfo.h"
#include "host/rtl/Exceptions.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/commands/FieldListDataSet.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// The table file's dialect as a query's reader must be told it: the
// table's format settings, the file's first line end and the lines before
// its first record (comment lines and the empty lines among them, a
// byte-order mark, the header), read from the file's start.
TSqlFile SqlFileOf(TDataSet& table, const std::string& path) {
  TSqlFile file;
  file.Path = path;
  file.Divider = GetCharProp(table, "DivChar");
  file.Quote = GetCharProp(table, "SepChar");
  file.CommentChar = GetCharProp(table, "CommentChar");
  file.HeaderLine = GetBoolProp(table, "HeaderLine");
  file.Oem = !GetBoolProp(table, "WinText");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError::ForFile("Cannot open", path, errno);
  std::string line;
  bool first = true, lineEndFound = false, before = true;
  int skip = 0;
  for (char c; before && in.get(c);) {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (c == '\r' && in.peek() == '\n') {
      in.get();
      if (!lineEndFound) file.LineEnd = "\r\n";
    } else if (!lineEndFound) {
      file.LineEnd = std::string(1, c);
    }
    lineEndFound = true;
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    const bool comment =
        file.CommentChar != '\0' && (line.empty() || line.front() == file.CommentChar);
    if (!comment) before = false;
    if (comment || file.HeaderLine) ++skip;
    line.clear();
  }
  if (in.bad()) throw EInOutError::ForFile("Cannot read", path, errno);
  if (!lineEndFound) file.LineEnd = "\n";
  file.SkipLines = skip;
  return file;
}

class TExplainCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command
        .add_option("EXPR", FExpression,
                    "the filter expression ('--' before one that "
                    "begins with '-')")
        ->required();
    CLI::Option* fields =
        command
            .add_option("--fields", FFields,
                        "the fields the filter may name, as text fields in this order (\"quoted, "
                        "names\" too)")
            ->type_name("A,B,...");
    CLI::Option* file =
        command
            .add_option("--file", FView.File,
                        "take the fields, and their types, from this table file (-: "
                        "standard input)")
            ->type_name("FILE");
    fields->excludes(file);
    AddFilterOptions(command, FView);
    command
        .add_flag("--sql", FSql,
                  "print instead the query that asks another engine the same question of the "
                  "same file (needs --file)")
        ->needs(file);
    command.add_option("--engine", FEngine, "the engine of --sql: duckdb (the default) or spark")
        ->check(CLI::IsMember({"duckdb", "spark"}));
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    const TFilterOptions filterOptions = FilterOptionsOf(FView.CaseInsensitive, FView.NoPartial);
    auto explain = [&](TDataSet& dataSet) {
      std::unique_ptr<TFakeExprParser> parser;
      SetFilterShown(dataSet, FExpression, [&] {
        parser =
            std::make_unique<TFakeExprParser>(&dataSet, FExpression, filterOptions, flExtended);
      });
      std::string plan;
      std::istringstream planLines(
          ExplainPlan(parser->GetNodes(), dataSet, filterOptions, true, flExtended));
      for (std::string line; std::getline(planLines, line);) plan += "  " + line + '\n';
      std::cout << ExplainTree(parser->GetNodes()) << '\n' << "plan:\n" << plan << '\n';
      const auto* blob = parser->GetFilterBlob();
      if (blob == nullptr) {
        std::cout << "no blob: " << parser->GetBlobError() << '\n';
        return;
      }
      const auto size = static_cast<std::size_t>(parser->GetFilterBlobSize());
      std::string hex;
      static const char* const kHex = "0123456789abcdef";
      for (std::size_t i = 0; i < size; ++i) {
        hex += kHex[blob[i] >> 4];
        hex += kHex[blob[i] & 0xF];
      }
      std::cout << ExplainBlob(blob, size) << '\n' << "blob: " << hex << '\n';
    };
    if (FSql) {
      if (FView.File == "-") {
        throw EUsageError("explain --sql needs a file the engine can open, not standard input");
      }
      TPackageSession session(PackageFileOf(options));
      TViewOptions view;
      view.File = FView.File;
      TDataSet& table = OpenView(session, options, view);
      std::unique_ptr<TFakeExprParser> parser;
      SetFilterShown(table, FExpression, [&] {
        parser = std::make_unique<TFakeExprParser>(&table, FExpression, filterOptions, flExtended);
      });
      const TSqlFile file = SqlFileOf(table, FView.File);
      std::cout << FilterSqlQuery(table, {parser->GetNodes(), filterOptions, true, flExtended},
                                  file, FEngine == "spark" ? seSpark : seDuckDB);
      table.Close();
      return 0;
    }
    if (command.count("--file") > 0) {
      // The fields of the file, as the component makes them.
      TPackageSession session(PackageFileOf(options));
      TViewOptions view;
      view.File = FView.File == "-" ? kStandardInputFile : FView.File;
      TDataSet& table = OpenView(session, options, view);
      explain(table);
      table.Close();
    } else {
      TFieldListDataSet dataSet(nullptr, NamesOf(ParseFieldList(FFields, "--fields", fuNames)));
      dataSet.Open();
      explain(dataSet);
      dataSet.Close();
    }
    return 0;
  }

 private:
  std::string FExpression;
  std::string FFields;  // names separated by commas
  TViewArgs FView;      // the table file and the filter options
  bool FSql = false;    // --sql: the query for another engine instead
  std::string FEngine = "duckdb";
};

}  // namespace

std::unique_ptr<TCommand> MakeExplainCommand() {
  return std::make_unique<TExplainCommand>();
}
