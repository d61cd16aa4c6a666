// The exported TLineStore methods and their table (see package/TableMethods.h).
#include "package/TableMethods.h"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/LnStore.h"

namespace {

// Every entry point that takes a component reaches the table through here. dynamic_cast answers
// null for a null pointer as well as for another class, so one test covers both, and the message
// names "nil" or the component's class.
TLineStore& AsLineStore(TComponent* component) {
  auto* table = dynamic_cast<TLineStore*>(component);
  if (table == nullptr)
    throw ELstpkgError((component == nullptr ? std::string("nil") : component->GetClassName()) +
                       " is not a TLineStore");
  return *table;
}

}  // namespace

extern "C" {

bool LstFindKey(TComponent* table, const char* key, size_t length) {
  return AsLineStore(table).FindKey({Variant(std::string(key, length))});
}

bool LstFindKeys(TComponent* table, const char* const* keys, const size_t* lengths, size_t count) {
  // The component is checked first, so a wrong one raises before any of the keys is read.
  TLineStore& store = AsLineStore(table);
  std::vector<Variant> values;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i) values.emplace_back(std::string(keys[i], lengths[i]));
  return store.FindKey(values);
}

// The plain forwarders have no handler of their own: an exception from the method goes on to the
// host, since C linkage changes how a function is named, not whether it may raise.
void LstPasteFromClipboard(TComponent* table) {
  AsLineStore(table).PasteFromClipboard();
}

void LstCreateFromClipboard(TComponent* table) {
  AsLineStore(table).CreateFromClipboard();
}

bool LstGetModified(TComponent* table) {
  return AsLineStore(table).GetModified();
}

void LstCancelChanges(TComponent* table) {
  AsLineStore(table).CancelChanges();
}

void LstWriteBack(TComponent* table) {
  AsLineStore(table).WriteBack();
}

void LstForceWriteBack(TComponent* table) {
  AsLineStore(table).ForceWriteBack();
}

void LstInferFieldTypes(TComponent* table, int sampleRows, bool missingMarks, TLstLineSink sink,
                        void* context) {
  for (const std::string& line : AsLineStore(table).InferFieldTypes(sampleRows, missingMarks))
    sink(context, line.data(), line.size());
}

const char* LstGetLineBreak(TComponent* table) {
  // A literal of its own: the view need not end in NUL.
  const std::string_view lineBreak = AsLineStore(table).GetLineBreak();
  // Anything but a lone LF or a lone CR is answered as CRLF. The literals are static, so the host
  // need not free or copy the text.
  return lineBreak == "\n" ? "\n" : lineBreak == "\r" ? "\r" : "\r\n";
}

namespace {

// ReadRecordTexts into a host's sink.
void ReadTexts(TComponent* table, int first, int count, TField* const* fields, size_t fieldCount,
               TLstRecordSink sink, void* context, TLineStore::TTypedText typed) {
  // Turns the host's function and context pointer into the object ReadRecordTexts expects. It
  // lives on the stack, one for each call, so calls share nothing through it.
  class TSink final : public TLineStore::TRecordTextSink {
   public:
    TSink(TLstRecordSink sink, void* context) : FSink(sink), FContext(context) {}
    void Record(const std::string_view* texts) override { FSink(FContext, texts); }

   private:
    TLstRecordSink FSink;
    void* FContext;
  };
  const TLineStore& store = AsLineStore(table);
  TSink adapter(sink, context);
  // The pointers are copied into a new vector because an array of TField* does not convert to a
  // vector of const TField*; the fields themselves are not copied.
  store.ReadRecordTexts(first, count, std::vector<const TField*>(fields, fields + fieldCount),
                        adapter, typed);
}

}  // namespace

void LstReadRecordTexts(TComponent* table, int first, int count, TField* const* fields,
                        size_t fieldCount, TLstRecordSink sink, void* context) {
  ReadTexts(table, first, count, fields, fieldCount, sink, context, TLineStore::ttWritten);
}

void LstReadRecordCells(TComponent* table, int first, int count, TField* const* fields,
                        size_t fieldCount, TLstRecordSink sink, void* context) {
  ReadTexts(table, first, count, fields, fieldCount, sink, context, TLineStore::ttCell);
}

void LstMarkModified(TComponent* table) {
  AsLineStore(table).MarkModified();
}

void LstCreateTable(TComponent* table, const char* const* names, const size_t* lengths,
                    size_t count) {
  TLineStore& store = AsLineStore(table);
  std::vector<std::string> fieldNames;
  fieldNames.reserve(count);
  for (size_t i = 0; i < count; ++i) fieldNames.emplace_back(names[i], lengths[i]);
  store.CreateTable(fieldNames);
}

void LstRequireReadableFile(TComponent* table) {
  AsLineStore(table).RequireReadableFile();
}

bool LstGetFieldText(TComponent* table, TField* field, std::string* text) {
  return AsLineStore(table).GetFieldText(*field, *text);
}

void LstReadRecordSides(TComponent* table, int first, int count, TLstSidesSink sink,
                        void* context) {
  class TSink final : public TLineStore::TRecordSidesSink {
   public:
    TSink(TLstSidesSink sink, void* context) : FSink(sink), FContext(context) {}
    void Record(const TLineStore::TRecordSides& sides) override {
      // The struct is taken apart here, so that the callback's type needs no nested type of
      // TLineStore, which the header only forward-declares nothing of.
      FSink(FContext, sides.OwnFields, sides.After);
    }

   private:
    TLstSidesSink FSink;
    void* FContext;
  };
  TSink adapter(sink, context);
  AsLineStore(table).ReadRecordSides(first, count, adapter);
}

void LstGetSurplusSummary(TComponent* table, TSurplusSummary* summary) {
  *summary = AsLineStore(table).GetSurplusSummary();
}

int LstReadRowIds(TComponent* table, int first, int count, int* ids) {
  return AsLineStore(table).ReadRowIds(first, count, ids);
}

void LstOpenStream(TComponent* table) {
  AsLineStore(table).OpenStream();
}

void LstStreamRecords(TComponent* table, TField* const* fields, size_t fieldCount,
                      TRecordStreamSink* sink) {
  // The vector is a temporary that lives until StreamRecords returns. `sink` is dereferenced
  // untested, so it must not be null.
  AsLineStore(table).StreamRecords(std::vector<const TField*>(fields, fields + fieldCount), *sink);
}

// The rows come from the same list as the declarations, so names, addresses and order cannot drift
// apart: LstFindKey becomes {"LstFindKey", its address}. The table is static, so the pointer stays
// good while the package is loaded. An address must be cast back to its own type before a call, as
// ResolveEntryPoints does.
const TLstEntryTable* LstGetEntryPoints(void) {
  // void (*)(void) stands for any function type, as dlsym's void* would.
  static const TLstEntryPoint kEntries[] = {
#define LST_TABLE_ENTRY(name, result, parameters) {#name, reinterpret_cast<void (*)(void)>(&name)},
      LST_ENTRY_POINTS(LST_TABLE_ENTRY)
#undef LST_TABLE_ENTRY
  };
  // The count is taken from the array, so a new line in the list needs no change here.
  static const TLstEntryTable kTable{kLstEntryTableLayout, std::size(kEntries), kEntries};
  return &kTable;
}

}  // extern "C"
