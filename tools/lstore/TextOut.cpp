// Writers of the three text forms of a table (see TextOut.h).
#include "tools/lstore/TextOut.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

std::string EscapeTsv(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string TsvLine(const std::vector<std::string>& values) {
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line += '\t';
    line += EscapeTsv(values[i]);
  }
  return line;
}

bool IsValidUtf8(std::string_view text) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1, cp = c & 0x1Fu, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2, cp = c & 0x0Fu, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3, cp = c & 0x07u, min = 0x10000;
    } else {
      return false;  // a continuation byte, an overlong lead (C0, C1) or F5..FF
    }
    if (end - p <= more) return false;  // the sequence runs past the end
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += more + 1;
  }
  return true;
}

namespace {

void AppendJsonChar(std::string& out, unsigned char c, bool latin1) {
  static const char* const kHex = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    default:
      break;
  }
  if (c < 0x20) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else if (c >= 0x80 && latin1) {
    // U+0080..U+00FF in two bytes.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(c);
  }
}

// Characters of UTF-8 text, bytes of any other text.
std::size_t DisplayWidth(std::string_view text) {
  if (!IsValidUtf8(text)) return text.size();
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

}  // namespace

std::string JsonString(std::string_view text) {
  const bool latin1 = !IsValidUtf8(text);
  std::string out = "\"";
  for (const char c : text) AppendJsonChar(out, static_cast<unsigned char>(c), latin1);
  out += '"';
  return out;
}

void WriteTsv(std::ostream& out, const TTableText& table) {
  out << TsvLine(table.Names) << '\n';
  for (const auto& row : table.Rows) out << TsvLine(row) << '\n';
}

namespace {

// The letter after the backslash for each byte that TSV escapes; 0 for the
// bytes written as they are.
constexpr std::array<char, 256> kTsvEscapes = [] {
  std::array<char, 256> table{};
  table['\\'] = '\\';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\r'] = 'r';
  return table;
}();

// The buffer's size; it is handed over whenever the next value does not fit.
constexpr std::size_t kTsvBuffer = std::size_t{1} << 20;

}  // namespace

TTsvWriter::TTsvWriter(std::ostream& out)
    : FOut(out),
      FBuffer(std::make_unique_for_overwrite<char[]>(kTsvBuffer)),
      FCapacity(kTsvBuffer) {}

void TTsvWriter::Room(std::size_t bytes) {
  if (FCapacity - FSize >= bytes) return;
  Hand();
  if (bytes > FCapacity) {
    FBuffer = std::make_unique_for_overwrite<char[]>(bytes);
    FCapacity = bytes;
  }
}

void TTsvWriter::Hand() {
  if (FSize != 0) FOut.write(FBuffer.get(), static_cast<std::streamsize>(FSize));
  FSize = 0;
}

void TTsvWriter::Value(std::string_view text) {
  // At worst every byte doubles, and a TAB goes first.
  Room(2 * text.size() + 1);
  char* w = FBuffer.get() + FSize;
  if (FLineStarted) *w++ = '\t';
  FLineStarted = true;
  for (const char c : text) {
    const char escape = kTsvEscapes[static_cast<unsigned char>(c)];
    if (escape == 0) {
      *w++ = c;
    } else {
      *w++ = '\\';
      *w++ = escape;
    }
  }
  FSize = static_cast<std::size_t>(w - FBuffer.get());
}

void TTsvWriter::EndLine() {
  Room(1);
  FBuffer[FSize++] = '\n';
  FLineStarted = false;
}

void TTsvWriter::Flush() {
  Hand();
  FOut.flush();
}

void WriteAlignedTable(std::ostream& out, const TTableText& table) {
  const std::size_t columns = table.Names.size();
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::size_t> widths(columns, 1);  // a rule of at least one dash
  auto escapeRow = [&](const std::vector<std::string>& row) {
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < columns; ++i) {
      cells.push_back(i < row.size() ? EscapeTsv(row[i]) : std::string());
      widths[i] = std::max(widths[i], DisplayWidth(cells.back()));
    }
    return cells;
  };
  names = escapeRow(table.Names);
  for (const auto& row : table.Rows) rows.push_back(escapeRow(row));

  // The last column is not padded, so no line ends in blanks.
  auto writeLine = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < columns; ++i) {
      if (i > 0) line += "  ";
      line += cells[i];
      if (i + 1 < columns) line.append(widths[i] - DisplayWidth(cells[i]), ' ');
    }
    out << line << '\n';
  };
  writeLine(names);
  std::vector<std::string> rule;
  for (std::size_t i = 0; i < columns; ++i) rule.emplace_back(widths[i], '-');
  writeLine(rule);
  for (const auto& row : rows) writeLine(row);
}

void WriteJson(std::ostream& out, const TTableText& table) {
  if (table.Rows.empty()) {
    out << "[]\n";
    return;
  }
  out << "[\n";
  for (std::size_t r = 0; r < table.Rows.size(); ++r) {
    out << "  {";
    const auto& row = table.Rows[r];
    for (std::size_t i = 0; i < table.Names.size(); ++i) {
      if (i > 0) out << ", ";
      out << JsonString(table.Names[i]) << ": "
          << JsonString(i < row.size() ? row[i] : std::string());
    }
    out << (r + 1 < table.Rows.size() ? "},\n" : "}\n");
  }
  out << "]\n";
}

void WriteTable(std::ostream& out, const TTableText& table, TTextFormat format) {
  switch (format) {
    case tfTable:
      WriteAlignedTable(out, table);
      break;
    case tfTsv:
      WriteTsv(out, table);
      break;
    case tfJson:
      WriteJson(out, table);
      break;
  }
}
