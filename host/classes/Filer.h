// Form streaming: TFiler, TReader and TWriter, and the whole-form helpers.
//
// A component is written as one object: its class name and name, its
// published properties in declaration order (those that ShouldWrite, see
// host/classes/PropInfo.h), then its defined properties in the order its
// DefineProperties declares them (those with has-data true), then its owned
// components, in creation order, as nested objects.
//
// Reading a form reads the root and, nested, its components. A nested object
// is created by class name through the class registry
// (host/classes/ClassRegistry.h) and owned by the object it is nested in
// (for a flat form: the root); if that owner already has a component of that
// name and class, it is read into instead. Published properties are set
// through the property table; any other property name is offered to the
// component's DefineProperties, and the reader declared for that name reads
// it. csLoading is set on every component read from its header until its
// Loaded(); csReading while its properties are read. When the whole form is
// read, the root's ResolveEvent is called for every assigned event property,
// then Loaded() on every component read, root first, in reading order.
//
// Errors (EReadError, with the position of the input): an unknown class
// ("Class TFoo not found"), an unknown property ("Unknown property Foo in
// Form1 (TMyForm)"), a value of the wrong type, a value out of range, and any
// exception raised by a property setter or a defined property's reader (its
// message is kept and prefixed with the property). A failed read destroys the
// component it was creating; components already read stay with their owner
// but get no Loaded().
//
// Example of a defined property (an object's list of names):
//   void TMyTable::DefineProperties(TFiler& filer) {
//     TComponent::DefineProperties(filer);
//     filer.DefineProperty("FldNames", [this](TReader& r) { ReadFld(r); },
//                          [this](TWriter& w) { WriteFld(w); }, FNames->GetCount() > 0);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/FilerValues.h"
#include "host/rtl/Exceptions.h"

class TComponent;
class TPersistent;
struct TPropInfo;
class TStream;
class TReader;
class TWriter;

// Threads: one thread at a time (for every filer below).
class TFiler {
 public:
  TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;
  virtual ~TFiler() = default;

  // Declares a defined property. The writer calls `writer` when `hasData` is
  // true; the reader calls `reader` when `name` is the property being read.
  virtual void DefineProperty(const std::string& name, std::function<void(TReader&)> reader,
                              std::function<void(TWriter&)> writer, bool hasData) = 0;

  // The root component of the form being read or written; null when none.
  [[nodiscard]] TComponent* GetRoot() const noexcept { return FRoot; }

 protected:
  TComponent* FRoot = nullptr;  // borrowed for one read or write
};

// Owns:    nothing.
// Borrows: the value writer given at construction, for its whole life.
class TWriter : public TFiler {
 public:
  explicit TWriter(TValueWriter& out) : FOut(out) {}

  void DefineProperty(const std::string& name, std::function<void(TReader&)> reader,
                      std::function<void(TWriter&)> writer, bool hasData) override;

  void WriteInteger(std::int64_t value) { FOut.WriteInteger(value); }
  void WriteChar(char value) { FOut.WriteChar(value); }
  void WriteBoolean(bool value) { FOut.WriteBoolean(value); }
  void WriteString(std::string_view value) { FOut.WriteString(value); }
  void WriteIdent(std::string_view value) { FOut.WriteIdent(value); }
  void WriteListBegin() { FOut.WriteListBegin(); }
  void WriteListEnd() { FOut.WriteListEnd(); }

  // Writes `root` and its components as the whole form, then finishes the
  // output.
  void WriteRootComponent(const TComponent& root);
  // Writes one component (and its owned components) as an object.
  void WriteComponent(const TComponent& component);

 private:
  void WriteProperties(const TPersistent& obj);
  void WritePublished(const TPersistent& obj, const TPropInfo& prop);

  TValueWriter& FOut;
};

// Owns:    nothing but its bookkeeping of the read.
// Borrows: the value reader given at construction, for its whole life.
class TReader : public TFiler {
 public:
  explicit TReader(TValueReader& in) : FIn(in) {}

  void DefineProperty(const std::string& name, std::function<void(TReader&)> reader,
                      std::function<void(TWriter&)> writer, bool hasData) override;

  // 32-bit: EReadError for a value out of range.
  int ReadInteger();
  std::int64_t ReadInt64() { return FIn.ReadInteger(); }
  char ReadChar() { return FIn.ReadChar(); }
  bool ReadBoolean() { return FIn.ReadBoolean(); }
  std::string ReadString() { return FIn.ReadString(); }
  std::string ReadIdent() { return FIn.ReadIdent(); }
  void ReadListBegin() { FIn.ReadListBegin(); }
  void ReadListEnd() { FIn.ReadListEnd(); }
  [[nodiscard]] bool EndOfList() { return FIn.NextValue() == vaNull; }
  [[nodiscard]] TValueType NextValue() { return FIn.NextValue(); }

  // Reads a whole form into a new root made through the class registry.
  std::unique_ptr<TComponent> ReadRootComponent();
  // Reads a whole form into `root`; the form's class must be root's class.
  void ReadRootComponent(TComponent& root);
  // Reads one object as a component owned by `owner` (see above). Answers
  // it. Used for nested objects; Loaded() is left to the whole-form read.
  TComponent& ReadComponent(TComponent& owner);

  // Raises EReadError at the current position.
  [[noreturn]] void Error(std::string_view message) const {
    FIn.Error(message);
    // Not reached: the compiler cannot see that a virtual override never
    // returns.
    throw EReadError(std::string(message));
  }

 private:
  struct TEventRef {
    TComponent* Component;  // borrowed: one of the components read
    std::string EventName;
    std::string HandlerName;
  };

  void ReadBody(TComponent& component);
  void ReadProperty(TComponent& component);
  void ReadPublished(TComponent& component, const TPropInfo& prop);
  void FinishRead(TComponent& root);
  void AbortRead() noexcept;

  TValueReader& FIn;
  std::vector<TComponent*> FLoaded;        // components read, in reading order (borrowed)
  std::vector<TEventRef> FEvents;          // event properties read with a handler name
  const std::string* FPropName = nullptr;  // the defined property being read
  bool FPropDone = false;                  // its reader was found and called
};

// --- whole forms in the text format (host/classes/FormFile.h) ---
// Reading: EReadError (damaged input, with line and column), EClassNotFound
// wrapped as EReadError, EInOutError for files.
std::unique_ptr<TComponent> ReadForm(TStream& stream);
void ReadForm(TStream& stream, TComponent& root);
std::unique_ptr<TComponent> ReadFormFile(const std::string& fileName);
void ReadFormFile(const std::string& fileName, TComponent& root);
std::unique_ptr<TComponent> ReadFormText(std::string_view text);
void ReadFormText(std::string_view text, TComponent& root);

void WriteForm(TStream& stream, const TComponent& root);
// Replaces the file as a whole, as tables are (host/rtl/FileReplace.h): a
// failure leaves the old form as it was. EInOutError naming the file.
void WriteFormFile(const std::string& fileName, const TComponent& root);
[[nodiscard]] std::string WriteFormText(const TComponent& root);
