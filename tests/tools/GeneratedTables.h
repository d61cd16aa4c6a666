// Generated table files and filters, for the tests that compare two ways of
// answering one question (lstore and an engine's query, the table and the
// stream): seeded, so that a failure names the seed that repeats it.
//
//   std::mt19937 random(seed);
//   const TGeneratedTable table = GenerateTable(kTableDialects[0], random, 120);
//   const std::string filter = RandomFilter(random, table.Names, false);
//
// Every file is one the engines read as the table does: fields in quotes
// only as RFC 4180 has them (a field that holds the divider or begins with
// the quote character quoted, inner quotes doubled), no line break inside a
// field, no record of more fields than the header, no quoted first field
// that begins with the comment character, UTF-8 text except in the OEM
// dialect (code page 866). Records may be short, lines empty, comment lines
// stand between records.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "host/rtl/CodePage.h"

struct TTableDialect {
  const char* Name;
  char Divider;
  char Quote;  // '\0': no quoting
  const char* LineEnd;
  bool Header;
  char Comment;  // '\0': none
  bool Bom;      // a UTF-8 byte-order mark first
  bool Oem;      // the file is code page 866 (lstore --oem)
};

inline const TTableDialect kTableDialects[] = {
    {"tab, CR LF", '\t', '"', "\r\n", true, '\0', false, false},
    {"comma, LF, a byte-order mark", ',', '"', "\n", true, '\0', true, false},
    {"semicolon without quotes, lone CR", ';', '\0', "\r", true, '\0', false, false},
    {"pipe, comments, no header", '|', '"', "\n", false, '#', false, false},
    {"tab, comments before the header", '\t', '"', "\r\n", true, '#', false, false},
    {"OEM text", '\t', '"', "\r\n", true, '\0', false, true},
};

// lstore's options that read a file of the dialect.
inline std::vector<std::string> DialectOptions(const TTableDialect& d) {
  std::vector<std::string> options;
  if (d.Divider != '\t') options.insert(options.end(), {"--divider", std::string(1, d.Divider)});
  if (d.Quote == '\0') options.insert(options.end(), {"--quote", "none"});
  if (!d.Header) options.push_back("--no-header");
  if (d.Comment != '\0') options.insert(options.end(), {"--comment", std::string(1, d.Comment)});
  if (d.Oem) options.push_back("--oem");
  return options;
}

// The --types of the generated columns, with a header line and without.
inline const char* const kGeneratedTypes =
    "Qty=Integer,Price=Float,Day=Date,Stamp=DateTime,Paid=Boolean";
inline const char* const kGeneratedTypesNoHeader =
    "Field3=Integer,Field4=Float,Field5=Date,Field6=DateTime,Field7=Boolean";

struct TGeneratedTable {
  std::string Bytes;               // the file
  std::vector<std::string> Names;  // the fields, as lstore names them
};

namespace lst_generated {

// The values of each column: texts of several cases and scripts, texts
// that LIKE and the stars treat specially, and the forms and near-forms of
// each type (the OEM dialect's texts are code page 1251 bytes, written to
// the file in 866).
inline const std::vector<std::vector<std::string>>& Pools(bool oem) {
  static const std::vector<std::vector<std::string>> kUtf8 = {
      {"Anna",
       "anna",
       "ANNA",
       "\xC3\x85sa",
       "\xC3\xA5sa",
       "stra\xC3\x9F"
       "e",
       "\xC3\x96laf",
       "\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
       "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
       "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD",
       "50%",
       "a_b",
       "x*y",
       "back\\slash",
       "it's",
       "say \"hi\"",
       "",
       "  padded ",
       "\xC3\xBF",
       "Zoe",
       "zoe"},
      {"Oslo", "oslo", "Rome", "Z\xC3\xBCrich", "z\xC3\xBCrich", "Lisbon", ""},
      {"12", " 7 ", "+3", "-0", "007", "2147483648", "1_000", "0x10", "NA", "", "12abc",
       "-2147483648", "5"},
      {"1.5", "1.50", ".5", "5.", "1e3", "-2.25E-1", "1e400", "inf", "NaN", "", "3", "0.1"},
      {"2024-05-17", " 2024-05-17 ", "2024-02-30", "2024-5-7", "0000-01-01", "9999-12-31",
       "2016-01-01", "", "2016"},
      {"2024-05-17 12:30", "2024-05-17T12:30:05.25", "2024-05-17", "2024-05-17 24:00",
       "2024-05-17 12:30:60", "", "x", "2016-01-01 00:00:00"},
      {"true", "TRUE", "yes", "No", "0", "1", "x", "", " yes "},
  };
  static const std::vector<std::vector<std::string>> kAnsi = [] {
    std::vector<std::vector<std::string>> pools = kUtf8;
    // Cyrillic of code page 1251 in place of the UTF-8 texts. Not the
    // capitals А to Я, which are bytes 0x80 to 0x9F in code page 866: DuckDB
    // reads Latin-1 without them.
    pools[0] = {"\xE8\xE2\xE0\xED",
                "\xA8\xEB\xEA\xE0",
                "\xB8\xEB\xEA\xE0",
                "\xE0\xED\xED\xE0",
                "50%",
                "a_b",
                "x*y",
                "it's",
                "",
                "Anna",
                "anna"};
    pools[1] = {"\xEC\xEE\xF1\xEA\xE2\xE0", "\xF0\xE8\xEC", "Rome", ""};
    return pools;
  }();
  return oem ? kAnsi : kUtf8;
}

inline const char* const kNames[] = {"Name", "City", "Qty", "Price", "Day", "Stamp", "Paid"};

template <class T>
const T& Pick(std::mt19937& random, const std::vector<T>& items) {
  return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

inline bool Chance(std::mt19937& random, int percent) {
  return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

// A filter constant of `text`: in single quotes, its quotes doubled.
inline std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace lst_generated

// A file of `records` records in dialect `d`.
inline TGeneratedTable GenerateTable(const TTableDialect& d, std::mt19937& random, int records) {
  using namespace lst_generated;
  const auto& pools = Pools(d.Oem);
  TGeneratedTable table;
  std::string text;
  auto field = [&](const std::string& value, bool first) {
    const bool needsQuotes =
        value.find(d.Divider) != std::string::npos || (!value.empty() && value[0] == d.Quote);
    if (d.Quote == '\0' && value.find(d.Divider) != std::string::npos) return std::string("-");
    if (d.Quote != '\0' && (needsQuotes || (Chance(random, 10) && !(first && d.Comment != '\0')))) {
      std::string quoted(1, d.Quote);
      for (const char c : value) {
        if (c == d.Quote) quoted += d.Quote;
        quoted += c;
      }
      return quoted + d.Quote;
    }
    return value;
  };
  auto line = [&](const std::string& s) { text += s + d.LineEnd; };
  if (d.Comment != '\0') {
    line(std::string(1, d.Comment) + " made by the tests");
    line("");
  }
  // Two columns of one name (as the engines take names: without regard to
  // case), so that the second must be told apart.
  const std::vector<std::string> header = {"Name", "City",  "Qty",  "Price",
                                           "Day",  "Stamp", "Paid", "city"};
  if (d.Header) {
    std::string h;
    for (std::size_t i = 0; i < header.size(); ++i)
      h += (i > 0 ? std::string(1, d.Divider) : "") + header[i];
    line(h);
    table.Names = header;
  } else {
    for (std::size_t i = 0; i < header.size(); ++i)
      table.Names.push_back("Field" + std::to_string(i + 1));
  }
  for (int r = 0; r < records; ++r) {
    if (Chance(random, 3)) line("");
    if (d.Comment != '\0' && Chance(random, 5))
      line(std::string(1, d.Comment) + "note " + std::to_string(r));
    std::size_t count = header.size();
    // The first record of a file without a header has them all: it gives
    // the columns.
    if (r > 0 && Chance(random, 8))
      count = std::uniform_int_distribution<std::size_t>(1, count - 1)(random);
    std::string record;
    for (std::size_t c = 0; c < count; ++c) {
      std::string value = Pick(random, pools[c < pools.size() ? c : 1]);
      // A record whose first field is empty and alone would be an empty line.
      if (c == 0 && value.empty() && count == 1) value = "Anna";
      // A first field that begins with the comment character would be a comment.
      if (c == 0 && d.Comment != '\0' && !value.empty() && value[0] == d.Comment) value = "Anna";
      record += (c > 0 ? std::string(1, d.Divider) : "") + field(value, c == 0);
    }
    line(record);
  }
  if (d.Oem) {
    for (char& c : text) c = static_cast<char>(AnsiToOemByte(static_cast<unsigned char>(c)));
  }
  table.Bytes = (d.Bom ? "\xEF\xBB\xBF" : "") + text;
  return table;
}

// A filter of the extended language over the generated columns: every kind
// of comparison, LIKE, IN and stars, NULL and the true and false words,
// under NOT, AND and OR; its constants mostly values of the columns.
inline std::string RandomFilter(std::mt19937& random, const std::vector<std::string>& names,
                                bool oem, int depth = 0) {
  using namespace lst_generated;
  const auto& pools = Pools(oem);
  auto name = [&](std::size_t column) {
    const std::string& n = names[column];
    return n;
  };
  auto constant = [&](std::size_t column) -> std::string {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind == 0) return "NULL";
    // Constants every type converts: of numbers, dates and Booleans.
    static const std::vector<std::vector<std::string>> kTyped = {
        {},
        {},
        {"5", "-1", "12", "0", "'7'"},
        {"1.5", "0.5", "1e3", "3", "-0.225"},
        {"'2024-05-17'", "'2016-01-01'", "'9999-12-31'"},
        {"'2024-05-17 12:30'", "'2024-05-17'", "'2024-05-17 12:30:05.250'"},
        {"true", "false", "1", "0"}};
    if (column >= 2 && column < kTyped.size() && kind < 7) return Pick(random, kTyped[column]);
    return Quoted(Pick(random, pools[column]));
  };
  auto atom = [&]() -> std::string {
    const std::size_t column = std::uniform_int_distribution<std::size_t>(0, 6)(random);
    static const std::vector<std::string> kSigns = {"=", "<>", "<", ">", "<=", ">="};
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    const std::string field = name(column);
    if (kind <= 3) return field + " " + Pick(random, kSigns) + " " + constant(column);
    if (kind == 4) {
      // Two fields: texts, values of one kind, or of two kinds.
      static const std::vector<std::pair<std::size_t, std::size_t>> kPairs = {
          {0, 1}, {2, 3}, {4, 5}, {2, 0}, {6, 2}, {4, 2}};
      const auto& [x, y] = Pick(random, kPairs);
      return name(x) + " " + Pick(random, kSigns) + " " + name(y);
    }
    const std::string value = Pick(random, pools[column]);
    if (kind == 5 || kind == 6) {
      // A pattern made from a value: a prefix, a suffix, a part, a
      // character left open.
      // Cut between characters: a part of a UTF-8 character is no text
      // an engine holds.
      auto cut = [&](std::size_t at) {
        while (!oem && at < value.size() && (value[at] & 0xC0) == 0x80) ++at;
        return std::min(at, value.size());
      };
      std::string pattern = value;
      switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
          pattern = value.substr(0, cut(value.size() / 2)) + "%";
          break;
        case 1:
          pattern = "%" + value.substr(cut(value.size() / 2));
          break;
        case 2: {
          const std::size_t from = cut(value.size() / 3);
          pattern = "%" + value.substr(from, cut(from + 2) - from) + "%";
          break;
        }
        case 3:
          if (!value.empty()) pattern = "_" + value.substr(cut(1));
          break;
        default:
          break;
      }
      if (kind == 6) {
        // Stars instead.
        for (char& c : pattern) {
          if (c == '%') c = '*';
        }
        return field + (Chance(random, 70) ? " = " : " <> ") + Quoted(pattern);
      }
      std::string like = field + (Chance(random, 20) ? " NOT LIKE " : " LIKE ") + Quoted(pattern);
      if (Chance(random, 20)) like += " ESCAPE '!'";
      return like;
    }
    std::string list = field + (Chance(random, 20) ? " NOT IN (" : " IN (");
    const int n = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < n; ++i) list += (i > 0 ? ", " : "") + constant(column);
    return list + ")";
  };
  const int kind = depth >= 2 ? 0 : std::uniform_int_distribution<int>(0, 5)(random);
  if (kind <= 2) return atom();
  if (kind == 3) return "NOT (" + RandomFilter(random, names, oem, depth + 1) + ")";
  return "(" + RandomFilter(random, names, oem, depth + 1) + (kind == 4 ? " AND " : " OR ") +
         RandomFilter(random, names, oem, depth + 1) + ")";
}
