// Splitting an index field list (see IndexFields.h).
#include "host/db/IndexFields.h"

#include "host/rtl/Exceptions.h"
#include "host/rtl/SysStrings.h"

// Turns a ';'-separated sort list into entries and entries back into such a list. The splitter
// cuts at each ';', drops blank pieces and peels a trailing direction word off the name; the
// joiner checks each name with IsIndexFieldName before adding it, so a name cannot break into two
// entries when split again.
std::vector<TIndexFieldName> SplitIndexFieldNames(std::string_view text) {
  std::vector<TIndexFieldName> entries;
  for (;;) {
    const std::size_t semicolon = text.find(';');
    const std::string_view entry = Trim(text.substr(0, semicolon));
    if (!entry.empty()) {
      // Without a direction word the whole entry stays the name, so a lone "DESC" is a field
      // called DESC.
      TIndexFieldName name{std::string(entry), false, std::string(entry)};
      for (const std::string_view word : {std::string_view("DESC"), std::string_view("ASC")}) {
        // The word after a blank, with a name in front of it.
        if (entry.size() <= word.size() + 1) continue;
        // For "name desc", at is 9 - 4 = 5: entry[4] is the blank and the tail matches "DESC".
        const std::size_t at = entry.size() - word.size();
        if (static_cast<unsigned char>(entry[at - 1]) > ' ' || !SameText(entry.substr(at), word))
          continue;
        name.Name = std::string(Trim(entry.substr(0, at)));
        name.Descending = word == "DESC";
        break;
      }
      entries.push_back(std::move(name));
    }
    if (semicolon == std::string_view::npos) return entries;
    text.remove_prefix(semicolon + 1);
  }
}

bool IsIndexFieldName(std::string_view name) noexcept {
  return !name.empty() && name.find(';') == std::string_view::npos;
}

std::string IndexFieldNamesText(const std::vector<TIndexFieldName>& entries) {
  std::string text;
  for (const TIndexFieldName& entry : entries) {
    if (entry.Name.empty()) throw Exception("Cannot sort by a field without a name");
    if (!IsIndexFieldName(entry.Name))
      throw Exception("Cannot sort by '" + entry.Name + "': the name holds a ';'");
    if (!text.empty()) text += ';';
    text += entry.Name;
    if (entry.Descending) text += " DESC";
  }
  return text;
}
