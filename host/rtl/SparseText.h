// A text most objects of a class leave empty (a component's name, a field's
// display label), kept apart and made when first set: an empty one costs a
// pointer instead of a whole std::string, which counts where there are
// millions of such objects (a wide table's fields).
//
//   TSparseText label;
//   label.Set("Price");          // label.Get() == "Price"
//   label.Set("");               // none again: label.IsEmpty()
//
// Owns: the text, when there is one.
#pragma once

#include <memory>
#include <string>

class TSparseText {
 public:
  [[nodiscard]] bool IsEmpty() const noexcept { return !FText; }
  // The text; the empty one when none is set.
  [[nodiscard]] const std::string& Get() const noexcept { return FText ? *FText : Empty(); }
  // An empty text is none.
  void Set(const std::string& text) {
    if (text.empty()) {
      FText.reset();
    } else if (FText) {
      *FText = text;
    } else {
      FText = std::make_unique<std::string>(text);
    }
  }

 private:
  static const std::string& Empty() noexcept {
    static const std::string kEmpty;
    return kEmpty;
  }

  std::unique_ptr<std::string> FText;
};
