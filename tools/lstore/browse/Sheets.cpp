// The frequency and describe sheets (see Sheets.h).
#include "tools/lstore/browse/Sheets.h"

#include <charconv>

#include "analysis/ColumnStats.h"
#include "analysis/Frequencies.h"
#include "host/db/Fields.h"
#include "tools/lstore/output/AnalysisRows.h"

namespace {

// The longest text a quoted constant of a filter keeps.
constexpr std::size_t kQuotedTextMax = 256;

// A share of the records as a percentage with two decimals.
std::string PercentText(double share) {
  // Works on a fraction of 1: a share of 0.125 becomes 12.5 and prints as "12.50". std::to_chars
  // writes no terminating null, so the string is built from the range up to `end`.
  char text[32];
  const auto end =
      std::to_chars(text, text + sizeof text, share * 100, std::chars_format::fixed, 2).ptr;
  return std::string(text, end);
}

// A bare word of the filter language needs no brackets.
bool IsBareName(const std::string& name) {
  // An empty name is not bare, and it also leaves nothing for the loop to test.
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Where plain char is signed, a byte above 0x7F would be negative and could never match the
    // 0x81 to 0xFE range below.
    const auto c = static_cast<unsigned char>(name[i]);
    const bool letter =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0x81 && c <= 0xFE);
    // A digit passes only after the first character: "Q1" is bare, while "1Q" and "Unit Price"
    // (the blank) need brackets.
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// Counts the field's values once, in the constructor; after that a row number is simply an index
// into FFrequencies, for the cells as well as for the filter that Choose builds.
class TFrequencySheet final : public TSheet {
 public:
  // Members are initialized in the order they are declared, so the name is copied and the counting
  // done before the body sets up the columns.
  TFrequencySheet(TLstReadRecordTextsProc read, TDataSet& table, TField& field)
      : FField(field.GetFieldName()),
        FFrequencies(CountFrequencies(TAnalysisRows(read, table, {&field}))) {
    FColumns = {{FField, taLeftJustify}, {"count", taRightJustify}, {"percent", taRightJustify}};
    if (IsNumberField(field)) FColumns[0].Alignment = taRightJustify;
  }

  [[nodiscard]] std::string GetTitle() const override {
    const std::size_t n = FFrequencies.GetRowCount();
    return "frequencies of " + FField + ": " + std::to_string(n) + (n == 1 ? " value" : " values");
  }
  [[nodiscard]] std::string GetEnterHelp() const override { return "filter to the value"; }
  [[nodiscard]] const std::vector<TSheetColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] std::size_t GetRowCount() const override { return FFrequencies.GetRowCount(); }
  // The cells stand in the order of FColumns: value, count, percent.
  void GetRow(std::size_t row, std::vector<std::string>& cells) const override {
    cells = {CellValueText(FFrequencies.GetValue(row, 0)),
             std::to_string(FFrequencies.GetCount(row)), PercentText(FFrequencies.GetShare(row))};
  }
  // Builds the filter from the same text the value cell shows. An empty text therefore becomes a
  // NULL filter, and a text that FilterForValue refuses yields a message and leaves the table's
  // filter alone.
  [[nodiscard]] TSheetChoice Choose(std::size_t row) const override {
    std::string filter;
    if (!FilterForValue(FField, CellValueText(FFrequencies.GetValue(row, 0)), filter))
      return {sckNone, "This value cannot be written as a filter"};
    return {sckFilter, filter};
  }

 private:
  // Decides the alignment of the value column only. ftLargeint is named only from host version 4
  // on, hence the condition.
  static bool IsNumberField(const TField& field) {
    const TFieldType t = field.GetDataType();
    return t == ftInteger || t == ftFloat || t == ftSmallint || t == ftWord
#if LST_HOST_VERSION >= 4
           || t == ftLargeint
#endif
        ;
  }

  std::string FField;
  TFrequencies FFrequencies;
  std::vector<TSheetColumn> FColumns;
};

// Works out the statistics of every field once, in the constructor; each row is then one entry of
// FStats.Columns.
class TDescribeSheet final : public TSheet {
 public:
  TDescribeSheet(TLstReadRecordTextsProc read, TDataSet& table) {
    std::vector<TField*> fields;
    for (int i = 0; i < table.GetFieldCount(); ++i) fields.push_back(table.GetFields().GetField(i));
    FStats = ColumnStats(TAnalysisRows(read, table, fields), {1});
    const auto right = taRightJustify;
    // Twelve headings, which must match the twelve cells of GetRow in number and order.
    FColumns = {{"field", taLeftJustify}, {"type", taLeftJustify}, {"count", right},
                {"nulls", right},         {"distinct", right},     {"min", taLeftJustify},
                {"max", taLeftJustify},   {"mean", right},         {"stdev", right},
                {"median", right},        {"mode", taLeftJustify}, {"modes", right}};
  }

  [[nodiscard]] std::string GetTitle() const override {
    return "describe: " + std::to_string(FStats.Columns.size()) + " fields, " +
           std::to_string(FStats.Records) + " records";
  }
  [[nodiscard]] std::string GetEnterHelp() const override { return "go to the field"; }
  [[nodiscard]] const std::vector<TSheetColumn>& GetColumns() const override { return FColumns; }
  [[nodiscard]] std::size_t GetRowCount() const override { return FStats.Columns.size(); }
  // Mode and its count both come from the first entry of Top; a column whose Top is empty gets two
  // empty cells, as front() may not be called on an empty list.
  void GetRow(std::size_t row, std::vector<std::string>& cells) const override {
    const TColumnStats& c = FStats.Columns[row];
    cells = {c.Name,
             FieldTypeName(c.Type),
             std::to_string(c.Count),
             std::to_string(c.Nulls),
             std::to_string(c.Distinct),
             CellValueText(c.Min),
             CellValueText(c.Max),
             CellValueText(c.Mean),
             CellValueText(c.StdDev),
             CellValueText(c.Median),
             c.Top.empty() ? std::string() : CellValueText(c.Top.front().Value),
             c.Top.empty() ? std::string() : std::to_string(c.Top.front().Count)};
  }
  // The row is not checked against the range, so it must be below GetRowCount().
  [[nodiscard]] TSheetChoice Choose(std::size_t row) const override {
    return {sckField, FStats.Columns[row].Name};
  }

 private:
  // Assigned in the constructor's body, since the list of fields has to be built first.
  TStatsResult FStats;
  std::vector<TSheetColumn> FColumns;
};

}  // namespace

// A ']' in the name would close the brackets early. The length is that of the value before its
// quotes are doubled: 256 bytes pass, 257 do not. On false `filter` is left as it was.
bool FilterForValue(const std::string& field, const std::string& value, std::string& filter) {
  if (field.find(']') != std::string::npos || value.size() > kQuotedTextMax) return false;
  const std::string name = IsBareName(field) ? field : "[" + field + "]";
  // Must come before the test of the last character below, because back() on an empty string is
  // undefined.
  if (value.empty()) {
    filter = name + " = NULL";
    return true;
  }
  std::string quoted = "'";
  // A quote inside the value is doubled so that it does not end the constant: O'Brien becomes
  // 'O''Brien'.
  for (const char c : value) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  quoted += '\'';
  // Looks at the raw value, since `quoted` ends in a quote mark by now. For the field Code, "ab*"
  // gives Code >= 'ab*' and Code <= 'ab*', which together mean equality.
  filter = value.back() == '*' ? name + " >= " + quoted + " and " + name + " <= " + quoted
                               : name + " = " + quoted;
  return true;
}

std::unique_ptr<TSheet> MakeFrequencySheet(TLstReadRecordTextsProc read, TDataSet& table,
                                           TField& field) {
  return std::make_unique<TFrequencySheet>(read, table, field);
}

// The statistics are complete when this returns; the sheet itself keeps neither `read` nor
// `table`.
std::unique_ptr<TSheet> MakeDescribeSheet(TLstReadRecordTextsProc read, TDataSet& table) {
  return std::make_unique<TDescribeSheet>(read, table);
}
