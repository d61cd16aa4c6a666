// A filter that does not compile, as lstore shows it: the component's
// message, then the filter with a caret under the place where the parse
// stopped, and one hint when one fits (filter/FilterHint.h):
//
//   lstore: Invalid character in filter expression: '!'
//     City != 'Oslo'
//          ^
//   hint: 'not equal' is written <> in a filter
//
// Every command that sets a filter (show, count, browse, the shell's filter
// and filtered, browse's / prompt, explain) goes through RaiseFilterError,
// so that the command line, the shell and the browse screen say the same.
// Threads: the user-interface thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "filter/FilterError.h"
#include "filter/FilterLanguage.h"
#include "host/db/DataSet.h"
#include "host/rtl/Exceptions.h"

// A filter error with the lines lstore shows under its message.
class EFilterTextError : public Exception {
 public:
  EFilterTextError(std::string message, std::string details)
      : Exception(std::move(message)), FDetails(std::move(details)) {}
  ~EFilterTextError() override;
  // The filter and its caret line, then the hint line when there is one;
  // each line ends in '\n'.
  [[nodiscard]] const std::string& GetDetails() const noexcept { return FDetails; }

 private:
  std::string FDetails;
};

// What a person is shown of a filter error: the place as a byte offset
// into the filter, and the hint ("" for none).
struct TFilterErrorShown {
  std::string Message;
  std::size_t Position = 0;
  std::string Hint;
};
// The same for an exception that a filter text raised; nothing when it
// carries no place (it is not a filter error). `table` gives the field
// names the hint may name (its fields when it is open).
[[nodiscard]] std::optional<TFilterErrorShown> ShowFilterError(const std::exception& error,
                                                               const std::string& text,
                                                               const TDataSet& table);
// The hint's text is as the filter wrote it; show it through VisibleMessage.

// The two lines of `text` with a caret under byte `position`, each indented
// by two blanks; the text shown visibly (VisibleText), and cut to a window
// around the caret when it is wide.
[[nodiscard]] std::string CaretLines(const std::string& text, std::size_t position);

// Runs `set` (which sets `text` as a filter of `table`) and raises what it
// raises; a filter error again as EFilterTextError, with its caret and hint.
template <class F>
void SetFilterShown(TDataSet& table, const std::string& text, F&& set);

// The details of `error` when it is an EFilterTextError, else "".
[[nodiscard]] std::string FilterErrorDetails(const std::exception& error);

// ---- implementation ---------------------------------------------------------

[[noreturn]] void RaiseFilterTextError(const std::exception& error, const std::string& text,
                                       const TDataSet& table);

template <class F>
void SetFilterShown(TDataSet& table, const std::string& text, F&& set) {
  try {
    set();
  } catch (const std::exception& e) {
    if (FilterErrorPlace(e) == nullptr) throw;
    RaiseFilterTextError(e, text, table);
  }
}
