// lstore shell [FILE]: the dataset shell (shell/Shell.h).
#include "tools/lstore/shell/Shell.h"
#include "tools/lstore/commands/Commands.h"
#include "tools/lstore/shell/ShellCommands.h"

namespace {

// Turns the command line into TShellOptions and hands over to RunShell, whose result is the exit
// status. The checks before that keep --create, FILE and --fields consistent: creating needs both
// of the others, and --fields is refused without --create.
class TShellSessionCommand final : public TCommand {
 public:
  void Declare(CLI::App& command, const THelpPlaces&) override {
    command.add_option("FILE", FFile, "the table file to open first")->type_name("");
    command.add_flag("--create", FCreate,
                     "a missing FILE starts as a new table with the names of --fields");
    command
        .add_option("--fields", FFields,
                    "the field names of the new table (with --create), separated by commas "
                    "(\"quoted, names\" too)")
        ->type_name("A,B,...");
    command.footer(ShellHelp());
  }

  int Run(const TGlobalOptions& options, const CLI::App& command) override {
    TShellOptions shellOptions;
    // Set only when a FILE was given, so otherwise the option keeps its initial state.
    if (!FFile.empty()) shellOptions.File = FFile;
    shellOptions.Create = FCreate;
    // Parsed before the checks below, which need the list itself: a --fields text that yields no
    // names counts as missing.
    shellOptions.Fields = NamesOf(ParseFieldList(FFields, "--fields", fuNames));
    if (FCreate && FFile.empty()) throw EUsageError("--create wants the FILE to create");
    if (FCreate && shellOptions.Fields.empty())
      throw EUsageError("--create wants the field names: --fields A,B,...");
    // Looks at whether the option was given, so even an empty --fields is refused without
    // --create.
    if (!FCreate && command.count("--fields") > 0)
      throw EUsageError("--fields names the fields of a new table: give --create too");
    // Quoting lets a name contain a comma, but a TAB, CR or LF inside one is refused; the message
    // quotes the whole option text, not just the name.
    for (const std::string& name : shellOptions.Fields) {
      if (name.find_first_of("\t\r\n") != std::string::npos)
        throw EUsageError(
            "--fields wants names without TAB or line ends, separated by "
            "commas: '" +
            FFields + "'");
    }
    return RunShell(options, shellOptions);
  }

 private:
  std::string FFile;
  bool FCreate = false;
  std::string FFields;  // names separated by commas
};

}  // namespace

std::unique_ptr<TCommand> MakeShellCommand() {
  return std::make_unique<TShellSessionCommand>();
}
