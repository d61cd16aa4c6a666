// Fuzz target of a table's form data: reads the input as a text form whose
// objects are TLineStore tables (field names, cells, counts, format settings
// and filter from the form), then opens every table and browses it: forward
// and back, every field of every record, by record number and by bookmark,
// and by key. A form that reads is also written, read back and written
// again: both writings must be the same text.
//
// The process works in an empty scratch folder, so that a file name from the
// input names no file; only an absolute name can reach a real one, and tables
// are only read (nothing is edited, so nothing is written back).
// Allowed to escape: EFilerError from reading the form; from opening (also
// the open of a streamed Active, inside the read) and browsing:
// EDatabaseError (damaged table data, a filter that does not parse or check,
// field types that do not fit), EConvertError and EVariantError (a filter's
// constants), EInOutError (a file name that names something unreadable, such
// as a folder) and ELstpkgError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFormRoundTrip.h"
#include "dataset/LnStore.h"
#include "host/classes/ClassRegistry.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"
#include "host/classes/FormFile.h"
#include "host/db/DBErrors.h"
#include "host/db/Fields.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Variant.h"

namespace {

// The root of a form.
class TFuzzTableForm : public TComponent {
 public:
  explicit TFuzzTableForm(TComponent* owner) : TComponent(owner) {}
  [[nodiscard]] std::string GetClassName() const override { return "TFuzzTableForm"; }
};

// Every field of the current record.
void ReadRecord(TLineStore& table) {
  for (int f = 0; f < table.GetFieldCount(); ++f) {
    (void)table.GetFields().GetField(f)->GetAsString();
  }
}

void Browse(TLineStore& table) {
  if (!table.GetActive()) table.Open();
  // Grid rows without field names open as a table without fields: it counts
  // the rows but has no cursor to show them.
  if (table.GetFieldCount() == 0) {
    for (table.First(); !table.GetEof(); table.Next()) ReadRecord(table);
    table.Close();
    return;
  }
  const int count = table.GetRecordCount();
  LST_FUZZ_CHECK(count >= 0, "a record count");
  int seen = 0;
  std::vector<TBookmarkStr> bookmarks;
  for (table.First(); !table.GetEof(); table.Next()) {
    ReadRecord(table);
    LST_FUZZ_CHECK(table.GetRecNo() == seen + 1, "record numbers count the records");
    if (seen < 8) bookmarks.push_back(table.GetBookmark());
    LST_FUZZ_CHECK(++seen <= count, "no more records than counted");
  }
  LST_FUZZ_CHECK(seen == count, "as many records as counted");
  int back = 0;
  for (table.Last(); !table.GetBof(); table.Prior()) {
    ReadRecord(table);
    LST_FUZZ_CHECK(++back <= count, "no more records backwards than counted");
  }
  LST_FUZZ_CHECK(back == count, "as many records backwards");
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    table.SetBookmark(bookmarks[i]);
    LST_FUZZ_CHECK(table.GetRecNo() == static_cast<int>(i) + 1, "a bookmark finds its record");
  }
  for (int n = count; n >= 1; n -= 1 + count / 4) {
    table.SetRecNo(n);
    LST_FUZZ_CHECK(table.GetRecNo() == n, "a record number finds its record");
    ReadRecord(table);
  }
  if (count > 0 && table.GetFieldCount() > 0) {
    table.Last();
    const std::string key = table.GetFields().GetField(0)->GetAsString();
    table.First();
    // A value read through a field ends at a zero byte, a key compares with
    // the whole cell: the key may not be found, but what is found matches.
    if (table.FindKey({Variant(key)})) {
      LST_FUZZ_CHECK(table.GetFields().GetField(0)->GetAsString() == key,
                     "the record found has the key");
    }
  }
  table.Close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One folder for every process: it stays empty, since tables are only read.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lst-fuzz-tables";
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  LST_FUZZ_CHECK(!ec && ::chdir(folder.c_str()) == 0, "an empty scratch folder to work in");
  RegisterClass("TFuzzTableForm", ComponentFactory<TFuzzTableForm>());
  RegisterClass("TLineStore", ComponentFactory<TLineStore>());
  return 0;
}

namespace {

// The errors an open or a browse may raise for bad input (see above).
bool IsOpenError(const std::exception& e) {
  return dynamic_cast<const EDatabaseError*>(&e) != nullptr ||
         dynamic_cast<const EConvertError*>(&e) != nullptr ||
         dynamic_cast<const EVariantError*>(&e) != nullptr ||
         dynamic_cast<const EInOutError*>(&e) != nullptr ||
         dynamic_cast<const ELstpkgError*>(&e) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<TComponent> root;
  try {
    root = ReadFormText(text);
  } catch (const EFilerError&) {
    return 0;
  } catch (const std::exception& e) {  // a streamed Active that cannot open
    LST_FUZZ_CHECK(IsOpenError(e), "only an open's own errors escape a streamed Active");
    return 0;
  }
  LST_FUZZ_CHECK(root != nullptr, "a form that reads has a root");
  CheckRoundTrip(*root);
  std::vector<TLineStore*> tables;
  if (auto* table = dynamic_cast<TLineStore*>(root.get())) tables.push_back(table);
  for (int i = 0; i < root->GetComponentCount(); ++i) {
    if (auto* table = dynamic_cast<TLineStore*>(root->GetComponent(i))) tables.push_back(table);
  }
  for (TLineStore* table : tables) {
    try {
      Browse(*table);
    } catch (const std::exception& e) {
      LST_FUZZ_CHECK(IsOpenError(e), "only an open's own errors escape browsing");
    }
  }
  return 0;
}
