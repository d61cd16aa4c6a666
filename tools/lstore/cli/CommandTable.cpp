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
     .Help = "print the records (those a filter keeps, sorted, some fields), as a table for "
             "people or a form for programs",
     .Make = MakeShowCommand,
     .ReadsTableFromInput = true},
    {.Name = "browse",
     .Help = "look through, search, filter and edit the table in a terminal grid (? in it "
             "lists the keys); a changed table is written back only if you say so",
     .Make = MakeBrowseCommand,
     .InputIsItsOwn = "where browse reads its keys"},
    {.Name = "count",
     .Help = "print the number of records (or of those a filter keeps)",
     .Make = MakeCountCommand,
     .ReadsTableFromInput = true},
    {.Name = "find",
     .Help = "print the first record whose first field is KEY (with --sort: whose sort fields "
             "are the KEYs), after its number and a TAB; exit status 1 when there is none",
     .Make = MakeFindCommand,
     .ReadsTableFromInput = true},
    {.Name = "stats",
     .Help = "describe each field of the records: its type, count, empty values, distinct "
             "values, min and max, lengths, for numbers sum, mean, standard deviation, median "
             "and quartiles, and the most frequent values",
     .Make = MakeStatsCommand,
     .ReadsTableFromInput = true},
    {.Name = "freq",
     .Help = "count how often each value of --fields (or combination) occurs among the "
             "records, with its percentage, the most frequent first",
     .Make = MakeFreqCommand,
     .ReadsTableFromInput = true},
    {.Name = "group",
     .Help = "one row for each group of records with the same --by values, with its counts, "
             "sums, means and more (--agg count,sum:F,mean:F,...)",
     .Make = MakeGroupCommand,
     .ReadsTableFromInput = true},
    {.Name = "sniff",
     .Help = "tell FILE's dialect (divider, quote, header, comments, types, line ends, code "
             "page) from a sample of it, with the evidence for each choice, and the options "
             "that read it so",
     .Make = MakeSniffCommand,
     .ReadsTableFromInput = true},
    {.Name = "explain",
     .Help = "show how a filter is read: its parse tree, how a table evaluates it (plan:), "
             "the compiled filter decoded, and last 'blob: ' with it in hexadecimal",
     .Make = MakeExplainCommand,
     .ReadsTableFromInput = true},
    {.Name = "paste",
     .Help = "append the clipboard's rows (TAB-divided) to the table, write it back, and "
             "print how many records were appended",
     .Make = MakePasteCommand},
    {.Name = "import",
     .Help = "make FILE, or replace it, from the clipboard's table (its first line the field "
             "names) and print the number of records",
     .Make = MakeImportCommand},
    {.Name = "form",
     .Help = "keep a table inside a form file, for a program that carries its data"},
    {.Name = "form save",
     .Help = "write FORM, a form file that holds FILE's table",
     .Make = MakeFormSaveCommand},
    {.Name = "form show", .Help = "print the table FORM holds", .Make = MakeFormShowCommand},
    {.Name = "form extract",
     .Help = "write the table FORM holds to FILE, as a delimited file",
     .Make = MakeFormExtractCommand},
    {.Name = "info",
     .Help = "with FILE, list the table's fields with their types and sizes; without, "
             "describe the package: version, required packages, units, threads, palette",
     .Make = MakeInfoCommand},
    {.Name = "shell",
     .Help = "a command shell over one table: one command a line from standard input, "
             "with a prompt and line editing at a terminal (help lists the commands)",
     .Make = MakeShellCommand,
     .InputIsItsOwn = "where the shell reads its commands",
     .SetsUpClipboard = true},
};

}  // namespace

std::span<const TCommandEntry> LstoreCommands() noexcept {
  return kCommands;
}
