// Fuzz target of the form reader: reads the input as a text form, into a new
// root made by class name and into a given root, with a small component
// class that has a published property of every kind and defined properties
// of every shape (a grid's cells and counts, a list of strings, a list of
// lists). A form that reads is written, read back and written again: both
// writings must be the same text.
//
// Allowed to escape the reader: EFilerError (EReadError for damaged input).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFormRoundTrip.h"
#include "grid/StrGrid.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/classes/FormFile.h"
#include "host/classes/PropInfo.h"
#include "host/classes/StringList.h"
#include "host/rtl/Exceptions.h"

namespace {

enum TFuzzMode : std::uint8_t { fmOff, fmOn, fmAuto };

// Owns: its grid, names and sizes.
class TFuzzThing : public TComponent {
 public:
  explicit TFuzzThing(TComponent* owner) : TComponent(owner) {}
  [[nodiscard]] std::string GetClassName() const override { return "TFuzzThing"; }
  static const TPropList& PublishedProps() {
    static const TPropList list = [] {
      TPropList l(TComponent::PublishedProps());
      l.Add(IntegerProp<TFuzzThing>(
          "Count", [](const TFuzzThing& t) { return t.FCount; },
          [](TFuzzThing& t, int v) {
            if (v < 0) throw Exception("Count must not be negative");
            t.FCount = v;
          },
          0));
      l.Add(CharProp<TFuzzThing>(
          "DivChar", [](const TFuzzThing& t) { return t.FGrid.GetDivChar(); },
          [](TFuzzThing& t, char c) { t.FGrid.SetDivChar(c); }));
      l.Add(BooleanProp<TFuzzThing>(
          "Flag", [](const TFuzzThing& t) { return t.FFlag; },
          [](TFuzzThing& t, bool b) { t.FFlag = b; }, false));
      l.Add(StringProp<TFuzzThing>(
          "Caption", [](const TFuzzThing& t) { return t.FCaption; },
          [](TFuzzThing& t, const std::string& s) { t.FCaption = s; }, ""));
      l.Add(EnumProp<TFuzzThing>(
          "Mode", [](const TFuzzThing& t) { return t.FMode; },
          [](TFuzzThing& t, TFuzzMode m) { t.FMode = m; }, {"fmOff", "fmOn", "fmAuto"}, fmOff));
      l.Add(EventProp<TFuzzThing>(
          "OnOpen", [](const TFuzzThing& t) { return t.FOnOpen; },
          [](TFuzzThing& t, const std::string& s) { t.FOnOpen = s; }));
      return l;
    }();
    return list;
  }
  [[nodiscard]] const TPropList& GetPropList() const override { return PublishedProps(); }

  void DefineProperties(TFiler& filer) override {
    TComponent::DefineProperties(filer);
    filer.DefineProperty(
        "Names", [this](TReader& r) { ReadNames(r); }, [this](TWriter& w) { WriteNames(w); },
        FNames.GetCount() > 0);
    FGrid.DefineProperties(filer);
    filer.DefineProperty(
        "Sizes", [this](TReader& r) { ReadSizes(r); }, [this](TWriter& w) { WriteSizes(w); },
        !FSizes.empty());
  }

 private:
  void ReadNames(TReader& r) {
    r.ReadListBegin();
    FNames.Clear();
    while (!r.EndOfList()) FNames.Add(r.ReadString());
    r.ReadListEnd();
  }
  void WriteNames(TWriter& w) const {
    w.WriteListBegin();
    for (int i = 0; i < FNames.GetCount(); ++i) w.WriteString(FNames.GetView(i));
    w.WriteListEnd();
  }
  void ReadSizes(TReader& r) {
    FSizes.clear();
    r.ReadListBegin();
    while (!r.EndOfList()) {
      FSizes.emplace_back();
      r.ReadListBegin();
      while (!r.EndOfList()) FSizes.back().push_back(r.ReadInt64());
      r.ReadListEnd();
    }
    r.ReadListEnd();
  }
  void WriteSizes(TWriter& w) const {
    w.WriteListBegin();
    for (const auto& row : FSizes) {
      w.WriteListBegin();
      for (std::int64_t v : row) w.WriteInteger(v);
      w.WriteListEnd();
    }
    w.WriteListEnd();
  }

  int FCount = 0;
  bool FFlag = false;
  std::string FCaption;
  TFuzzMode FMode = fmOff;
  std::string FOnOpen;
  TStrGrid FGrid;
  TStringList FNames;
  std::vector<std::vector<std::int64_t>> FSizes;
};

// The root of a form.
class TFuzzForm : public TComponent {
 public:
  explicit TFuzzForm(TComponent* owner) : TComponent(owner) {}
  [[nodiscard]] std::string GetClassName() const override { return "TFuzzForm"; }
  static const TPropList& PublishedProps() {
    static const TPropList list = [] {
      TPropList l(TComponent::PublishedProps());
      l.Add(StringProp<TFuzzForm>(
          "Caption", [](const TFuzzForm& f) { return f.FCaption; },
          [](TFuzzForm& f, const std::string& s) { f.FCaption = s; }));
      return l;
    }();
    return list;
  }
  [[nodiscard]] const TPropList& GetPropList() const override { return PublishedProps(); }

 private:
  std::string FCaption;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterClass("TFuzzForm", ComponentFactory<TFuzzForm>());
  RegisterClass("TFuzzThing", ComponentFactory<TFuzzThing>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    std::unique_ptr<TComponent> root = ReadFormText(text);
    LST_FUZZ_CHECK(root != nullptr, "a form that reads has a root");
    CheckRoundTrip(*root);
  } catch (const EFilerError&) {
  }
  try {
    TFuzzForm root(nullptr);
    ReadFormText(text, root);
    CheckRoundTrip(root);
  } catch (const EFilerError&) {
  }
  return 0;
}
