// The entries of an index field list, as a dataset's IndexFieldNames holds
// them: field names separated by ';', each may end in a blank and DESC (or
// ASC) for its direction. Split for the component, and made for its hosts.
//
//   SplitIndexFieldNames(" City ; name desc;")
//     == {{"City", false, "City"}, {"name", true, "name desc"}}
//   IndexFieldNamesText({{"City"}, {"Name", true}}) == "City;Name DESC"
//
// Blanks (bytes up to ' ', as Trim drops them) around an entry and around
// its name, and empty entries, are dropped; the direction word is matched
// with ASCII case ignored. Nothing is looked up here: a dataset matches the
// names against its fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct TIndexFieldName {
  std::string Name;         // the field name, without the direction word
  bool Descending = false;  // the entry ended in DESC
  std::string Entry = {};   // the whole entry (for a field whose name ends in " DESC")
};

[[nodiscard]] std::vector<TIndexFieldName> SplitIndexFieldNames(std::string_view text);

// True when an IndexFieldNames text can name the field `name`: it is not
// empty and holds no ';'.
[[nodiscard]] bool IsIndexFieldName(std::string_view name) noexcept;
// The IndexFieldNames text of `entries` (their Name and Descending; Entry is
// not read): the names separated by ';', " DESC" after a descending one.
// Raises Exception "Cannot sort by 'A;B': the name holds a ';'" (or "Cannot
// sort by a field without a name") for a name it cannot hold.
[[nodiscard]] std::string IndexFieldNamesText(const std::vector<TIndexFieldName>& entries);
