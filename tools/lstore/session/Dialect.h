// A file's dialect as the sniffer finds it (sniff/DialectSniffer.h), turned
// into lstore's terms: the table settings it asks for, and the options a
// person would type for them. For `lstore sniff`, which prints them, and
// --auto, which applies those the command line does not give itself.
//
//   const TSniffedDialect d = SniffFile("msft.csv");
//   const TDialectOptions o = DialectOptionsOf(d);
//   o.Words == {"--divider", "comma", "--types", "Date=Date(%d-%b-%y),Open=Float,..."}
//
// Errors: EInOutError "Cannot open 'FILE': <reason>" (or "Cannot read ...")
// from SniffFile.
// Threads: any; plain functions.
#pragma once

#include <string>
#include <vector>

#include "sniff/DialectSniffer.h"
#include "tools/lstore/session/Options.h"

// The most bytes of a file the sniffer is given.
inline constexpr std::size_t kSniffSampleBytes = std::size_t{4} << 20;

// The dialect of the first kSniffSampleBytes of `file` (the whole file when
// it is no longer).
[[nodiscard]] TSniffedDialect SniffFile(const std::string& file);

struct TDialectOptions {
  TTableSettings Settings;         // what the dialect asks for (unset: the default fits)
  std::vector<std::string> Words;  // the options that say so, one word each
  // What the options cannot say: columns whose names --types cannot hold.
  std::vector<std::string> Notes;
};

[[nodiscard]] TDialectOptions DialectOptionsOf(const TSniffedDialect& dialect);

// The words as a shell line would give them, quoted where a shell would
// read them otherwise ('Date=Date(%d-%b-%y)', '#').
[[nodiscard]] std::string ShellWords(const std::vector<std::string>& words);

// Fills each setting of `given` that the command line left unset from
// `sniffed` (a flag given stays; InferTypes is taken, as --auto types the
// columns by all their values, and the date patterns only when the command
// line reads the file into the sample's fields, and gives no --types);
// answers the words of the settings taken, and adds to `notes` what was not
// taken and why.
std::vector<std::string> TakeUnsetSettings(TTableSettings& given, const TDialectOptions& sniffed,
                                           std::vector<std::string>& notes);
