// lstore explain EXPR: a filter's parsed tree, how a table evaluates it, and
// its filter blob (or why the blob cannot hold it), parsed against the
// fields of a table file or of a list of names, in the extended language
// lstore reads every filter in.
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "filter/FilterExplain.h"
#include "filter/FilterParser.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/commands/FieldListDataSet.h"
#include "tools/lstore/session/FilterError.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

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
};

}  // namespace

std::unique_ptr<TCommand> MakeExplainCommand() {
  return std::make_unique<TExplainCommand>();
}
