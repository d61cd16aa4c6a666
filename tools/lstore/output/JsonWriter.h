// JSON: an array of objects, one per record, mapping each field name to its
// value: a string, or for a typed column the value: a number or truth value
// bare, as the text has it where that is one in JSON's grammar (1.50, 1e3,
// true), else in the type's canonical text (007 as 7, +5 as 5, Yes as true),
// a date or date-time as a string of its canonical text (2024-05-17
// 12:30:00), and null for a text that is no value of the type (empty, NA).
// A text that is valid UTF-8 is written as it is; any other text is
// read byte for byte as Latin-1 (each byte is the code point of its value),
// so the output is always valid UTF-8 JSON. A name that an earlier column
// already has (a header may repeat names) is written with "#2", "#3", ...
// after it, so that every column keeps its value in readers that keep one
// value per key (JsonKeys).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DBEnums.h"
#include "tools/lstore/output/RecordWriter.h"

// `text` as a JSON string literal, quotes included (see the Latin-1 rule).
[[nodiscard]] std::string JsonString(std::string_view text);
// Appends JsonString(text) to `out`.
void AppendJsonString(std::string& out, std::string_view text);
// The object keys for columns of these names, in order: each name as it is,
// except that the second and later columns of a name (bytes compared
// exactly) get "#n" after it, n counting from 2 and skipping a key that
// another column has: A, A, B, A give A, A#2, B, A#3.
[[nodiscard]] std::vector<std::string> JsonKeys(const std::vector<std::string>& names);
// True when `text` is a number in JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?
// ([eE][+-]?[0-9]+)?.
[[nodiscard]] bool IsJsonNumber(std::string_view text) noexcept;

// The JSON array, a record at a time; Finish closes it.
//
// Owns:    the keys as written ("\"Name\": "), a line's scratch.
// Borrows: `out`, for the writer's life. Threads: one thread at a time.
class TJsonWriter final : public TRecordWriter {
 public:
  // `types`: the field type of each name, or none (all text).
  TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
              const std::vector<TFieldType>& types = {});
  // For rows whose values are in their plain forms already (MakeRecordWriter's
  // `kinds`): a number or truth value as it stands, empty as null.
  TJsonWriter(std::ostream& out, const std::vector<std::string>& names,
              const std::vector<TColumnKind>& kinds);
  void BeginPass(int) override {}
  // One value per name.
  void Record(std::span<const std::string_view> values) override;
  void Finish() override;

 private:
  std::ostream& FOut;
  std::vector<std::string> FKeys;
  void MakeKeys(const std::vector<std::string>& names);
  // Appends a typed column's value of `text` (see above).
  void AppendValue(std::size_t column, std::string_view text);

  std::vector<TFieldType> FTypes;   // of each key; ftUnknown: in its plain form already
  std::vector<TColumnKind> FKinds;  // of each key
  std::string FLine;
  bool FAny = false;  // a record was written
};
