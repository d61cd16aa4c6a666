// The own public methods of TLineStore as entry points of the package, for
// hosts that create the component through the class registry and so never
// link it: FindKey, PasteFromClipboard, CreateFromClipboard, GetModified,
// CancelChanges, WriteBack, ForceWriteBack, InferFieldTypes, GetLineBreak and
// ReadRecordTexts are not operations of the dataset framework, so a host cannot reach them through
// TDataSet. The package exports them with C linkage; a host looks them up in
// the loaded package by name (dlsym) and calls them with the component.
//
//   auto findKey = reinterpret_cast<TLstFindKeyProc>(dlsym(handle, "LstFindKey"));
//   bool found = findKey(table, key.data(), key.size());
//
// FindKey with several key values (the leading fields of IndexFieldNames)
// is LstFindKeys.
//
// Each raises what the method raises, and ELstpkgError "TFoo is not a
// TLineStore" when the component is not a TLineStore (or is null). The
// exceptions are C++ exceptions of the host library: host and package are
// built by the same compiler against the same host.
#pragma once

#include <stddef.h>

#include <string_view>

class TComponent;
class TField;

extern "C" {

// FindKey with one key value, the `length` bytes at `key`.
typedef bool (*TLstFindKeyProc)(TComponent* table, const char* key, size_t length);
// FindKey with `count` key values, value i being the lengths[i] bytes at
// keys[i].
typedef bool (*TLstFindKeysProc)(TComponent* table, const char* const* keys, const size_t* lengths,
                                 size_t count);
// PasteFromClipboard, CreateFromClipboard, CancelChanges, WriteBack,
// ForceWriteBack.
typedef void (*TLstTableProc)(TComponent* table);
// GetModified.
typedef bool (*TLstTableQuery)(TComponent* table);
// Receives one line of text, `length` bytes at `line`, valid for the call.
typedef void (*TLstLineSink)(void* context, const char* line, size_t length);
// InferFieldTypes(sampleRows, missingMarks): each "Name=Type" line, in field
// order, goes to sink(context, ...).
typedef void (*TLstInferProc)(TComponent* table, int sampleRows, bool missingMarks,
                              TLstLineSink sink, void* context);
// GetLineBreak: a static text ("\r\n", "\n" or "\r"), ended by NUL.
typedef const char* (*TLstTableText)(TComponent* table);
// Receives the texts of one record, one per field asked for, valid for the
// call: the views the table hands out, passed on as they are.
typedef void (*TLstRecordSink)(void* context, const std::string_view* texts);
// ReadRecordTexts(first, count, fields): the texts of each record in view
// from `first` on go to sink(context, ...), in view order. Several threads
// may call it at once on one table (see TLineStore::ReadRecordTexts).
typedef void (*TLstReadTextsProc)(TComponent* table, int first, int count, TField* const* fields,
                                  size_t fieldCount, TLstRecordSink sink, void* context);

bool LstFindKey(TComponent* table, const char* key, size_t length);
bool LstFindKeys(TComponent* table, const char* const* keys, const size_t* lengths, size_t count);
void LstPasteFromClipboard(TComponent* table);
void LstCreateFromClipboard(TComponent* table);
bool LstGetModified(TComponent* table);
void LstCancelChanges(TComponent* table);
void LstWriteBack(TComponent* table);
void LstForceWriteBack(TComponent* table);
void LstInferFieldTypes(TComponent* table, int sampleRows, bool missingMarks, TLstLineSink sink,
                        void* context);
const char* LstGetLineBreak(TComponent* table);
void LstReadRecordTexts(TComponent* table, int first, int count, TField* const* fields,
                        size_t fieldCount, TLstRecordSink sink, void* context);

}  // extern "C"
