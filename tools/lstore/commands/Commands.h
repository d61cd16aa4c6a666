// The top-level commands of lstore, one maker each, for the command table
// (cli/CommandTable.cpp). Each command is one file of this folder, named
// after it, that defines its maker.
#pragma once

#include <memory>

#include "tools/lstore/commands/Command.h"

[[nodiscard]] std::unique_ptr<TCommand> MakeShowCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeBrowseCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeCountCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeFindCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeExplainCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakePasteCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeImportCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeFormSaveCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeFormShowCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeFormExtractCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeInfoCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeShellCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeStatsCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeFreqCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeGroupCommand();
[[nodiscard]] std::unique_ptr<TCommand> MakeSniffCommand();

// The versions of lstore and of the package (loaded to be asked), for
// --version.
void RunVersion(const TGlobalOptions& options);
