// The own public methods of TLineStore as entry points of the package, for
// hosts that create the component through the class registry and so never
// link it: FindKey, PasteFromClipboard and the others below are not
// operations of the dataset framework, so a host cannot reach them through
// TDataSet. They are declared once, in the list LST_ENTRY_POINTS; from it
// are made their declarations (C linkage, so that each is also found by its
// name), the type of each (TLstFindKeyProc for LstFindKey, ...), the table
// the package hands out (LstGetEntryPoints) and the host's view of it
// (TLstEntryPoints, filled by ResolveEntryPoints).
//
//   auto get = reinterpret_cast<TLstGetEntryPointsProc>(dlsym(handle, "LstGetEntryPoints"));
//   const TLstEntryPoints entries = ResolveEntryPoints(get ? get() : nullptr, "lstpkg40.so");
//   bool found = entries.LstFindKey(table, key.data(), key.size());
//
// A host that is newer than the package finds the entry points it knows and
// the package lacks named in the error, instead of failing on one lookup.
//
// Each entry point raises what the method raises, and ELstpkgError "TFoo is
// not a TLineStore" when the component is not a TLineStore (or is null).
// The exceptions are C++ exceptions of the host library, and the arguments
// may be C++ types: host and package are built by the same compiler against
// the same host.
//
// To add an entry point: one line at the end of LST_ENTRY_POINTS and its
// definition in package/TableMethods.cpp. An entry point never changes its
// parameters: a changed one is a new entry with a new name, so that a host
// never calls an older package's function with the wrong arguments.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

#include "grid/TextLayout.h"
#include "host/rtl/Exceptions.h"

class TComponent;
class TRecordStreamSink;
class TField;

extern "C" {

// Receives one line of text, `length` bytes at `line`, valid for the call.
typedef void (*TLstLineSink)(void* context, const char* line, size_t length);
// Receives the texts of one record, one per field asked for, valid for the
// call: the views the table hands out, passed on as they are.
typedef void (*TLstRecordSink)(void* context, const std::string_view* texts);
// Receives what one record's line held beyond its fields (TLineStore::
// TRecordSides): a short record's own number of fields (0 for a full one)
// and the text after its fields, valid for the call.
typedef void (*TLstSidesSink)(void* context, size_t ownFields, std::string_view after);

}  // extern "C"

// X(name, result, parameters), one entry point a line, in the order of the
// package's table:
//   LstFindKey            FindKey with one key value, the `length` bytes at `key`
//   LstFindKeys           FindKey with `count` key values, value i being the
//                         lengths[i] bytes at keys[i] (the leading fields of
//                         IndexFieldNames)
//   LstPasteFromClipboard, LstCreateFromClipboard, LstGetModified,
//   LstCancelChanges, LstWriteBack, LstForceWriteBack   the methods of those names
//   LstInferFieldTypes    InferFieldTypes(sampleRows, missingMarks): each
//                         "Name=Type" line, in field order, to sink(context, ...)
//   LstGetLineBreak       GetLineBreak: a static text ("\r\n", "\n" or "\r"),
//                         ended by NUL
//   LstReadRecordTexts    ReadRecordTexts(first, count, fields): the texts of
//                         each record in view from `first` on to
//                         sink(context, ...), in view order, a typed field's
//                         as written (ttWritten); several threads may call it
//                         at once on one table
//   LstMarkModified       MarkModified
//   LstCreateTable        CreateTable with `count` field names, name i being
//                         the lengths[i] bytes at names[i]
//   LstRequireReadableFile  RequireReadableFile
//   LstReadRecordCells    ReadRecordTexts(first, count, fields, ttCell): as
//                         LstReadRecordTexts, but a typed field's text is its
//                         cell's own when it reads as a value (for a host that
//                         reads the values itself)
//   LstGetFieldText       GetFieldText(field, *text): a field's slot text in the
//                         active record buffer
//   LstReadRecordSides    ReadRecordSides(first, count): each record's sides
//                         to sink(context, ...), in view order; several
//                         threads may call it at once on one table
//   LstGetSurplusSummary  GetSurplusSummary, into *summary
//   LstReadRowIds         ReadRowIds(first, count, ids): the row ids of the
//                         table's rows from `first` on, in its own order;
//                         answers the number of rows
//   LstOpenStream         OpenStream: the table over its file's header alone
//   LstStreamRecords      StreamRecords(fields, *sink): the records in view of
//                         the file read straight through, to the sink
//                         (dataset/RecordStream.h), a run at a time
#define LST_ENTRY_POINTS(X)                                                                    \
  X(LstFindKey, bool, (TComponent * table, const char* key, size_t length))                    \
  X(LstFindKeys, bool,                                                                         \
    (TComponent * table, const char* const* keys, const size_t* lengths, size_t count))        \
  X(LstPasteFromClipboard, void, (TComponent * table))                                         \
  X(LstCreateFromClipboard, void, (TComponent * table))                                        \
  X(LstGetModified, bool, (TComponent * table))                                                \
  X(LstCancelChanges, void, (TComponent * table))                                              \
  X(LstWriteBack, void, (TComponent * table))                                                  \
  X(LstForceWriteBack, void, (TComponent * table))                                             \
  X(LstInferFieldTypes, void,                                                                  \
    (TComponent * table, int sampleRows, bool missingMarks, TLstLineSink sink, void* context)) \
  X(LstGetLineBreak, const char*, (TComponent * table))                                        \
  X(LstReadRecordTexts, void,                                                                  \
    (TComponent * table, int first, int count, TField* const* fields, size_t fieldCount,       \
     TLstRecordSink sink, void* context))                                                      \
  X(LstMarkModified, void, (TComponent * table))                                               \
  X(LstCreateTable, void,                                                                      \
    (TComponent * table, const char* const* names, const size_t* lengths, size_t count))       \
  X(LstRequireReadableFile, void, (TComponent * table))                                        \
  X(LstReadRecordCells, void,                                                                  \
    (TComponent * table, int first, int count, TField* const* fields, size_t fieldCount,       \
     TLstRecordSink sink, void* context))                                                      \
  X(LstGetFieldText, bool, (TComponent * table, TField * field, std::string * text))           \
  X(LstReadRecordSides, void,                                                                  \
    (TComponent * table, int first, int count, TLstSidesSink sink, void* context))             \
  X(LstGetSurplusSummary, void, (TComponent * table, TSurplusSummary * summary))               \
  X(LstReadRowIds, int, (TComponent * table, int first, int count, int* ids))                  \
  X(LstOpenStream, void, (TComponent * table))                                                 \
  X(LstStreamRecords, void,                                                                    \
    (TComponent * table, TField* const* fields, size_t fieldCount, TRecordStreamSink* sink))

extern "C" {

#define LST_DECLARE_ENTRY_POINT(name, result, parameters) \
  typedef result(*T##name##Proc) parameters;              \
  result name parameters;
LST_ENTRY_POINTS(LST_DECLARE_ENTRY_POINT)
#undef LST_DECLARE_ENTRY_POINT

// One entry of the package's table: an entry point's name and its address.
typedef struct TLstEntryPoint {
  const char* Name;
  void (*Address)(void);
} TLstEntryPoint;

// The layout of TLstEntryTable that this header describes.
enum { kLstEntryTableLayout = 1 };

// The package's entry points: every entry of its LST_ENTRY_POINTS, in order.
typedef struct TLstEntryTable {
  unsigned Layout;  // kLstEntryTableLayout of the package's build
  size_t Count;
  const TLstEntryPoint* Entries;
} TLstEntryTable;

// The one entry point a host looks up by name: the table of all others.
typedef const TLstEntryTable* (*TLstGetEntryPointsProc)(void);
const TLstEntryTable* LstGetEntryPoints(void);

}  // extern "C"

// A host's view of a package's entry points: one member per entry of
// LST_ENTRY_POINTS, of its type.
struct TLstEntryPoints {
#define LST_ENTRY_POINT_MEMBER(name, result, parameters) T##name##Proc name = nullptr;
  LST_ENTRY_POINTS(LST_ENTRY_POINT_MEMBER)
#undef LST_ENTRY_POINT_MEMBER
};

// Every entry point this host knows, from the table of the package named
// `package` (as messages name it). Raises Exception
//   "Package P has no table of entry points: it is older than this host"
// for no table (an older package, or none of lstpkg), "Package P has a
// table of entry points of layout N, this host reads layout 1", and
//   "Package P lacks the entry points LstA, LstB: it is older than this host"
// naming every one it lacks.
[[nodiscard]] inline TLstEntryPoints ResolveEntryPoints(const TLstEntryTable* table,
                                                        std::string_view package) {
  const std::string name(package);
  if (table == nullptr)
    throw Exception("Package " + name +
                    " has no table of entry points: it is older than this host");
  if (table->Layout != kLstEntryTableLayout)
    throw Exception("Package " + name + " has a table of entry points of layout " +
                    std::to_string(table->Layout) + ", this host reads layout " +
                    std::to_string(static_cast<int>(kLstEntryTableLayout)));
  const auto find = [table](std::string_view entry) -> void (*)(void) {
    for (size_t i = 0; i < table->Count; ++i)
      if (table->Entries[i].Name != nullptr && entry == table->Entries[i].Name)
        return table->Entries[i].Address;
    return nullptr;
  };
  TLstEntryPoints entries;
  std::string missing;
#define LST_RESOLVE_ENTRY_POINT(entry, result, parameters)          \
  if (const auto address = find(#entry)) {                          \
    entries.entry = reinterpret_cast<T##entry##Proc>(address);      \
  } else {                                                          \
    missing += (missing.empty() ? "" : ", ") + std::string(#entry); \
  }
  LST_ENTRY_POINTS(LST_RESOLVE_ENTRY_POINT)
#undef LST_RESOLVE_ENTRY_POINT
  if (!missing.empty()) {
    const bool one = missing.find(',') == std::string::npos;
    throw Exception("Package " + name + " lacks the entry point" + (one ? " " : "s ") + missing +
                    ": it is older than this host");
  }
  return entries;
}
