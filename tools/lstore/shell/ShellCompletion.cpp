// Tab completion of a shell line (see ShellCompletion.h).
#include "tools/lstore/shell/ShellCompletion.h"
#include "filter/FilterHint.h"

#include <algorithm>

#include "tools/lstore/shell/ShellCommands.h"

namespace {

// Works out how a shell line can go on at the cursor. CompleteShellLine offers command names while
// the first word is being typed; after that it parses the command's Args text into slots, matches
// the finished words to them in order, and offers what the slots still open can take. The result
// holds the position from which the typed text is to be replaced and the choices, sorted and
// without duplicates. SharedBeginning then tells how much a list of choices has in common. Nothing
// is kept between calls.
bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t';
}

// Folds ASCII letters only, whatever the locale; the bytes of other letters pass unchanged.
char Lower(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An empty `start` fits every text.
bool StartsWith(std::string_view text, std::string_view start) noexcept {
  if (start.size() > text.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (Lower(text[i]) != Lower(start[i])) return false;
  return true;
}

// One argument of a command as its table entry writes it: "N", "[N]",
// "on|off", "[FIELD...]", "[-i]".
struct TArgSlot {
  enum TKind : unsigned char { akNone, akField, akExpr, akBookmark };
  std::vector<std::string> Literals;  // words that stand as they are
  TKind Kind = akNone;                // what a placeholder stands for
  bool Optional = false;
  // The slot stays open for further words, as in "[FIELD...]".
  bool Repeats = false;

  // Says whether a finished word can belong to this slot. Only an optional slot of literals alone
  // can refuse: in `locate Name` the word is neither -i nor -p, so both slots are passed over and
  // FIELD gets it. An optional placeholder such as [N] takes any word.
  [[nodiscard]] bool Takes(std::string_view word) const {
    if (std::find(Literals.begin(), Literals.end(), word) != Literals.end()) return true;
    return !Optional || Kind != akNone || Literals.empty();
  }
};

std::vector<TArgSlot> ParseArgs(std::string_view args) {
  std::vector<TArgSlot> slots;
  std::size_t p = 0;
  while (p < args.size()) {
    while (p < args.size() && IsBlank(args[p])) ++p;
    std::size_t end = p;
    while (end < args.size() && !IsBlank(args[end])) ++end;
    std::string_view token = args.substr(p, end - p);
    p = end;
    if (token.empty()) break;
    TArgSlot slot;
    // The brackets come off before the dots are looked for, since in "[FIELD...]" the dots stand
    // inside them.
    if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
      slot.Optional = true;
      token = token.substr(1, token.size() - 2);
    }
    if (token.size() > 3 && token.substr(token.size() - 3) == "...") {
      slot.Repeats = true;
      token.remove_suffix(3);
    }
    // The bound is <= and each turn sets start past the bar: "on|off" gives on with start 3, then
    // off with start 7, which ends the loop.
    for (std::size_t start = 0; start <= token.size();) {
      std::size_t bar = token.find('|', start);
      if (bar == std::string_view::npos) bar = token.size();
      const std::string_view alternative = token.substr(start, bar - start);
      // Tells words from placeholders by the first character: "C|none" keeps only none as a
      // literal, and C leaves Kind at akNone.
      const bool literal =
          !alternative.empty() &&
          (alternative[0] == '-' || (alternative[0] >= 'a' && alternative[0] <= 'z'));
      if (literal) {
        slot.Literals.emplace_back(alternative);
      } else if (alternative == "FIELD") {
        slot.Kind = TArgSlot::akField;
      } else if (alternative == "EXPR") {
        slot.Kind = TArgSlot::akExpr;
      } else if (alternative == "NAME") {
        slot.Kind = TArgSlot::akBookmark;
      }
      start = bar + 1;
    }
    slots.push_back(std::move(slot));
  }
  return slots;
}

// A field name as "get" and "set" read it.
std::string ShellFieldName(const std::string& name) {
  // Brackets are preferred: Last Name becomes [Last Name]. They cannot hold a ']', which would end
  // the name early, so a name with both a blank and a ']' is quoted and its own quotes are
  // doubled.
  const bool plain = !name.empty() && name[0] != '"' && name[0] != '[' &&
                     std::none_of(name.begin(), name.end(), IsBlank);
  if (plain) return name;
  if (name.find(']') == std::string::npos) return "[" + name + "]";
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

bool IsWordByte(char c) noexcept {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The words of `text` (after the command) that are complete, and where the
// word at its end begins. Quoted and bracketed names are one word each.
struct TSplit {
  std::vector<std::string> Done;
  // Counted from the start of the whole line, not of `text`.
  std::size_t Current = 0;
};

// `offset` is where `text` begins in the line. For "get A B" the text is " A B" with offset 3:
// Done gets A, and Current is 6, the place of B. After a trailing blank every word is done and
// Current is the line's end. Words keep their quotes and brackets.
TSplit SplitWords(std::string_view text, std::size_t offset) {
  TSplit split;
  std::size_t p = 0;
  for (;;) {
    while (p < text.size() && IsBlank(text[p])) ++p;
    split.Current = offset + p;
    if (p == text.size()) return split;
    const std::size_t start = p;
    if (text[p] == '"') {
      for (++p; p < text.size(); ++p) {
        if (text[p] != '"') continue;
        // A doubled quote is part of the name, so both are stepped over.
        if (p + 1 < text.size() && text[p + 1] == '"') {
          ++p;
          continue;
        }
        ++p;
        break;
      }
    } else if (text[p] == '[') {
      const std::size_t close = text.find(']', p);
      // An unclosed bracket runs to the end, so a name with blanks is still one word while it is
      // being typed.
      p = close == std::string_view::npos ? text.size() : close + 1;
    }
    while (p < text.size() && !IsBlank(text[p])) ++p;
    if (p == text.size()) return split;  // the word at the cursor
    split.Done.emplace_back(text.substr(start, p - start));
  }
}

void Offer(TCompletion& c, std::string_view typed, const std::string& choice,
           std::string_view bare) {
  if (choice.empty()) return;
  // Text typed without a bracket or quote is also compared with the bare name, so `la` finds [Last
  // Name].
  if (StartsWith(choice, typed) ||
      (!typed.empty() && typed[0] != '[' && typed[0] != '"' && StartsWith(bare, typed)) ||
      typed.empty())
    c.Choices.push_back(choice);
}

}  // namespace

TCompletion CompleteShellLine(std::string_view before, const TCompletionSource& source) {
  TCompletion c;
  std::size_t p = 0;
  while (p < before.size() && IsBlank(before[p])) ++p;
  std::size_t commandEnd = p;
  while (commandEnd < before.size() && !IsBlank(before[commandEnd])) ++commandEnd;
  // No blank follows the word yet, so even a complete "next" is still completed as a command; an
  // empty line offers them all.
  if (commandEnd == before.size()) {  // the command word itself
    c.From = p;
    const std::string_view typed = before.substr(p);
    for (const TShellCommand& command : ShellCommands())
      Offer(c, typed, std::string(command.Name), command.Name);
  } else {
    const TShellCommand* command = FindShellCommand(before.substr(p, commandEnd - p));
    if (command == nullptr) return c;
    const std::vector<TArgSlot> slots = ParseArgs(command->Args);
    const TSplit split = SplitWords(before.substr(commandEnd), commandEnd);
    std::size_t k = 0;
    bool expression = false;
    for (const std::string& word : split.Done) {
      // Gives each finished word the first slot that takes it. After `locate -i ` k stands at
      // [-p], so -p and the field names are offered. A repeating slot keeps k, and an expression
      // slot takes all words that follow.
      for (; k < slots.size(); ++k) {
        if (slots[k].Kind == TArgSlot::akExpr) break;
        if (slots[k].Optional && !slots[k].Takes(word)) continue;
        if (!slots[k].Repeats) ++k;
        break;
      }
    }
    c.From = split.Current;
    std::string_view typed = before.substr(split.Current);
    if (k < slots.size() && slots[k].Kind == TArgSlot::akExpr) {
      // Inside an expression the word at the cursor is the name being
      // written: an open bracket and what follows it, or a run of word bytes.
      expression = true;
      // A bracket without its ']' marks a name that may hold blanks: in `filter [Last Na` the
      // replacement starts at the '['. In `filter Age>5 and Ci` there is none, and it starts at
      // Ci.
      const std::size_t open = before.rfind('[');
      if (open != std::string_view::npos && open >= commandEnd &&
          before.find(']', open) == std::string_view::npos) {
        c.From = open;
      } else {
        c.From = before.size();
        while (c.From > commandEnd && IsWordByte(before[c.From - 1])) --c.From;
      }
      typed = before.substr(c.From);
    }
    for (; k < slots.size(); ++k) {
      const TArgSlot& slot = slots[k];
      for (const std::string& literal : slot.Literals) Offer(c, typed, literal, literal);
      if (slot.Kind == TArgSlot::akField || slot.Kind == TArgSlot::akExpr) {
        for (const std::string& name : source.FieldNames)
          // In an expression, a name as a filter writes it (filter/FilterHint.h).
          Offer(c, typed, expression ? FilterFieldName(name) : ShellFieldName(name), name);
      } else if (slot.Kind == TArgSlot::akBookmark) {
        for (const std::string& name : source.Bookmarks) Offer(c, typed, name, name);
      }
      // An optional slot may be left out, so the one after it is offered too; the first required
      // slot ends the search.
      if (!slot.Optional) break;
    }
  }
  // Two slots can offer the same text. Sorting puts equal choices side by side, which unique
  // needs.
  std::sort(c.Choices.begin(), c.Choices.end());
  c.Choices.erase(std::unique(c.Choices.begin(), c.Choices.end()), c.Choices.end());
  return c;
}

// Compares without regard to ASCII case and returns the first choice's spelling: City and cityCode
// give City. `n` can only shrink, and an empty list gives empty text.
std::string SharedBeginning(const std::vector<std::string>& choices) {
  if (choices.empty()) return std::string();
  std::size_t n = choices[0].size();
  for (const std::string& choice : choices) {
    std::size_t i = 0;
    while (i < n && i < choice.size() && Lower(choice[i]) == Lower(choices[0][i])) ++i;
    n = i;
  }
  return choices[0].substr(0, n);
}
