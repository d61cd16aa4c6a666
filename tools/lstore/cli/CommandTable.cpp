// The table of lstore's top-level commands (see CommandTable.h).
//
// To add a command: write its handler, a TCommand, in a file of its own in
// commands/ (commands/Count.cpp is a short one to start from) with its maker
// declared in commands/Commands.h, list the file in tools/lstore/CMakeLists.txt,
// and add its entry below, where --help should list it. Its options are the
// handler's own (Declare); the help, the man page and the bash completion
// follow from them and from the entry. A command that reads a table from
// FILE - says so with ReadsTableFromInput (and in the footer of --help,
// kLstoreFooter).
#include "tools/lstore/cli/CommandTable.h"

#include "tools/lstore/commands/Commands.h"

namespace {

const TCommandEntry kCommands[] = {
    {.Name = "show",
     .Help = "print the records in view",
     .Make = MakeShowCommand,
     .ReadsTableFromInput = true},
    {.Name = "browse",
     .Help = "look at and edit the table in a terminal grid (? in it lists the keys); on "
             "quitting, a changed table is written back if you say so",
     .Make = MakeBrowseCommand,
     .InputIsItsOwn = "where browse reads its keys"},
    {.Name = "count",
     .Help = "print the number of records in view",
     .Make = MakeCountCommand,
     .ReadsTableFromInput = true},
    {.Name = "find",
     .Help = "FindKey on the first field, or with --sort on the sort fields (by halving): print "
             "the record number, a TAB and the record; exit status 1 when no record has the key",
     .Make = MakeFindCommand,
     .ReadsTableFromInput = true},
    {.Name = "stats",
     .Help = "per field of the records in view: its type, count, nulls, distinct values, min "
             "and max, lengths, for numbers sum, mean, standard deviation, median and "
             "quartiles, and the most frequent values",
     .Make = MakeStatsCommand,
     .ReadsTableFromInput = true},
    {.Name = "freq",
     .Help = "how often each value of --fields (or combination) occurs among the records in "
             "view, with its percentage, the most frequent first",
     .Make = MakeFreqCommand,
     .ReadsTableFromInput = true},
    {.Name = "group",
     .Help = "one row per group of the records in view (--by), with its aggregates (--agg "
             "count,sum:F,mean:F,...), in key order or as --sort says",
     .Make = MakeGroupCommand,
     .ReadsTableFromInput = true},
    {.Name = "explain",
     .Help = "print a filter's parsed tree, its decoded filter blob, and 'blob: ' with the "
             "blob in hexadecimal",
     .Make = MakeExplainCommand,
     .ReadsTableFromInput = true},
    {.Name = "paste",
     .Help = "append the clipboard's rows to the table (PasteFromClipboard), write it back, "
             "and print how many records were appended",
     .Make = MakePasteCommand},
    {.Name = "import",
     .Help = "create or replace FILE with the clipboard's table (first line: the field "
             "names) through CreateFromClipboard; print the number of records",
     .Make = MakeImportCommand},
    {.Name = "form", .Help = "keep a table inside a form file"},
    {.Name = "form save",
     .Help = "write FORM holding a TLineStore that keeps FILE's table (KeepData)",
     .Make = MakeFormSaveCommand},
    {.Name = "form show", .Help = "print the table kept in FORM", .Make = MakeFormShowCommand},
    {.Name = "form extract",
     .Help = "write the table kept in FORM to FILE as a delimited file",
     .Make = MakeFormExtractCommand},
    {.Name = "info",
     .Help = "print the package's description, version block, required packages, units, the "
             "host version and the palette; with FILE, the table's fields with their types and "
             "sizes",
     .Make = MakeInfoCommand},
    {.Name = "shell",
     .Help = "a dataset shell over one TLineStore: one command a line from standard input",
     .Make = MakeShellCommand,
     .InputIsItsOwn = "where the shell reads its commands",
     .SetsUpClipboard = true},
};

}  // namespace

std::span<const TCommandEntry> LstoreCommands() noexcept {
  return kCommands;
}
