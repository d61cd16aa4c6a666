// The field lists of lstore's options (--fields, --sort, and the fields a
// new table or explain is given), parsed in one place so that every option
// reads them alike. Items are separated by commas; each is
//   a name as it stands:         City, First Name
//   a name in double quotes:     "Sales, net" (it may hold commas; "" is one ")
//   a 1-based position:          3
//   a range of positions:        4-6 (each field from the 4th to the 6th)
// and, in an order (--sort), a '-' before an item makes it descending
// (-City, -3, -"Sales, net"). A name that is all digits, or holds a '"',
// is written in quotes ("2024"). Positions are resolved against the open
// table; where there is none (the names of a new table, explain --fields)
// every item is a name.
//
//   ParseFieldList("Id,\"Sales, net\",4-5", "--fields", fuSelect)
//     == {{"Id"}, {"Sales, net"}, {"", 4, 5}}
//
// Errors: EUsageError naming the option and the text for a list that does
// not parse ("--fields wants field names, \"quoted names\" or positions (3,
// 4-6) separated by commas: 'A,,B'"); Exception "There is no field 7: the
// table has 5 fields" for a position beyond the table.
// Threads: any; plain functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/DataSet.h"

struct TFieldItem {
  std::string Name;         // a name; empty for positions
  int First = 0, Last = 0;  // positions, 1-based, First <= Last; 0 for a name
  bool Descending = false;  // an order's '-'
  [[nodiscard]] bool IsPosition() const noexcept { return First > 0; }
  bool operator==(const TFieldItem&) const = default;
};

// What a list is for.
enum TFieldListUse : std::uint8_t {
  fuSelect,  // fields of a table (--fields): names and positions
  fuOrder,   // an order (--sort): as fuSelect, and '-' for descending
  fuNames,   // names without a table (new fields, explain --fields): every item a name
};

// The items of `text`, for option `what`. An empty text is an empty list.
[[nodiscard]] std::vector<TFieldItem> ParseFieldList(std::string_view text, std::string_view what,
                                                     TFieldListUse use);

// The items with every range made single positions, each checked against
// the fields of `table` (open).
[[nodiscard]] std::vector<TFieldItem> ExpandPositions(const std::vector<TFieldItem>& items,
                                                      const TDataSet& table);

// An order's items as the component's IndexFieldNames ("A;B DESC",
// IndexFieldNamesText), the positions as the names of the fields there.
// Raises what IndexFieldNamesText raises for a name it cannot hold (one
// holding ';'), and what ExpandPositions raises.
[[nodiscard]] std::string IndexFieldNamesOf(const std::vector<TFieldItem>& items,
                                            const TDataSet& table);

// The names of a fuNames list.
[[nodiscard]] std::vector<std::string> NamesOf(const std::vector<TFieldItem>& items);
