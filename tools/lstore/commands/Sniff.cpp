// lstore sniff FILE: what a sample of the file tells of its dialect, with
// the evidence for each choice, and last the options that read it so.
#include <iostream>

#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/output/VisibleOut.h"
#include "tools/lstore/session/Dialect.h"

namespace {

class TSniffCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    AddTableFile(command, FView, "the file to look at; - reads standard input");
    command.footer(
        "Reads the first 4 MiB of FILE (its first 1,000 records at most) and prints, one line "
        "each, the divider, the quote, fields that span lines, comment lines, whether line 1 "
        "is a header, each field's type (dates written another way with their pattern), the "
        "line ends, a byte-order mark and the code page, each with the evidence for it; a "
        "line marked (ambiguous) fits another reading as well. The last line gives the "
        "options that read FILE so; --auto applies them to any command (those the command "
        "line gives itself stay).");
  }

  int Run(const TGlobalOptions&, const CLI::App&) override {
    const std::string file = FView.File == "-" ? kStandardInputFile : FView.File;
    const TSniffedDialect dialect = SniffFile(file);
    TVisibleOut out(std::cout);
    for (const TSniffFinding& f : dialect.Findings) {
      // The evidence quotes the file's names and values: shown visibly.
      out.Text(f.Subject + (f.Ambiguous ? " (ambiguous)" : "") + ": " + f.Evidence).EndLine();
    }
    const TDialectOptions options = DialectOptionsOf(dialect);
    for (const std::string& note : options.Notes) out.Text("note: " + note).EndLine();
    out.Text("lstore options: " + (options.Words.empty()
                                       ? std::string("none (the defaults read it)")
                                       : ShellWords(options.Words)))
        .EndLine();
    return 0;
  }

 private:
  TViewArgs FView;
};

}  // namespace

std::unique_ptr<TCommand> MakeSniffCommand() {
  return std::make_unique<TSniffCommand>();
}
