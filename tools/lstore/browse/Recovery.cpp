// The recovery of a browse session's changes (see Recovery.h).
#include "tools/lstore/browse/Recovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_set>

#include "host/classes/PropInfo.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/FileReplace.h"
#include "host/rtl/TextFile.h"
#include "host/rtl/VisibleText.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/output/TsvWriter.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// ReadRecovery compares this text, TAB and number included, with the whole first line that is
// neither empty nor a comment, so any change here makes recovery files already on disk unreadable.
constexpr std::string_view kFormat = "lstore-recovery\t1";

// The position of a word is its TRecoveryItem::TKind: WriteRecovery indexes this array by Kind and
// ReadRecovery casts the position back. The order must therefore follow the enumeration.
const char* const kKindWords[] = {"was", "set", "delete", "insert"};

// A row id as TLineStore's 4-byte bookmark.
TBookmark BookmarkOf(int id) {
  // The four bytes go in as the machine holds them, and RowIdOf copies them back the same way.
  const auto value = static_cast<std::int32_t>(id);
  return TBookmark(std::string(reinterpret_cast<const char*>(&value), sizeof value));
}

// A bookmark that is not four bytes long gives 0, which Keep takes as no row.
int RowIdOf(const TBookmark& bookmark) {
  std::int32_t id = 0;
  if (bookmark.GetData().size() == sizeof id)
    std::memcpy(&id, bookmark.GetData().data(), sizeof id);
  return id;
}

std::vector<TField*> AllFields(TDataSet& table) {
  return SelectFields(table, {});
}

std::vector<std::string> FieldNames(TDataSet& table) {
  std::vector<std::string> names;
  for (int i = 0; i < table.GetFieldCount(); ++i)
    names.push_back(table.GetFields().GetField(i)->GetFieldName());
  return names;
}

// lstat looks at the name itself, so a link whose target is gone still counts as present. Only
// ENOENT makes a name count as absent; any other failure counts as present.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string Plural(int count, std::string_view what) {
  return std::to_string(count) + " " + std::string(what) + (count == 1 ? " record" : " records");
}

// Splits a line at its TABs.
std::vector<std::string_view> Words(std::string_view line) {
  // The words are views into `line`, whose text must stay unchanged while they are used. There is
  // at least one word even for an empty line, and two TABs in a row enclose an empty one: "set",
  // TAB, "3", TAB, TAB, "x" gives "set", "3", "" and "x".
  std::vector<std::string_view> words;
  for (;;) {
    const std::size_t tab = line.find('\t');
    words.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return words;
    line.remove_prefix(tab + 1);
  }
}

// Leaves the table without filter and sort while it lives, and puts them
// back (rebuilt) when it goes: the changes name records in the file's order.
class TFileOrder {
 public:
  explicit TFileOrder(TDataSet& table)
      : FTable(table),
        FFiltered(table.GetFiltered()),
        FIndex(GetPropText(table, "IndexFieldNames")) {
    // Filter and sort were read by the initialisers above, before either is changed here. The
    // destructor undoes the two steps in reverse, first the sort and then the filter.
    if (FFiltered) FTable.SetFiltered(false);
    if (!FIndex.empty()) SetPropText(FTable, "IndexFieldNames", "");
  }
  ~TFileOrder() {
    // The destructor also runs while an exception from a failed check passes through, and a second
    // one leaving it would end the process.
    try {
      if (!FIndex.empty()) SetPropText(FTable, "IndexFieldNames", FIndex);
      if (FFiltered) FTable.SetFiltered(true);
    } catch (...) {
      // The filter compiled before; a failure now leaves the records all in view.
    }
  }
  TFileOrder(const TFileOrder&) = delete;
  TFileOrder& operator=(const TFileOrder&) = delete;

 private:
  TDataSet& FTable;
  bool FFiltered;
  std::string FIndex;
};

}  // namespace

// ---- TRecovery -----------------------------------------------------------

bool TRecovery::Empty() const noexcept {
  return std::none_of(Items.begin(), Items.end(),
                      [](const TRecoveryItem& item) { return item.Kind != TRecoveryItem::riWas; });
}

// With two records changed, one new and three deleted the text is "2 changed records, 1 new record
// and 3 deleted records". The was items are not counted, since they only state what a record held.
std::string TRecovery::Summary() const {
  int changed = 0, added = 0, deleted = 0;
  for (const TRecoveryItem& item : Items) {
    changed += item.Kind == TRecoveryItem::riSet ? 1 : 0;
    added += item.Kind == TRecoveryItem::riInsert ? 1 : 0;
    deleted += item.Kind == TRecoveryItem::riDelete ? 1 : 0;
  }
  std::vector<std::string> parts;
  if (changed > 0) parts.push_back(Plural(changed, "changed"));
  if (added > 0) parts.push_back(Plural(added, "new"));
  if (deleted > 0) parts.push_back(Plural(deleted, "deleted"));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text.empty() ? "no changes" : text;
}

std::vector<std::string> RecoveryFilesOf(const std::string& tableFile) {
  const std::filesystem::path table(tableFile);
  // The file is hidden and lies beside the table: "data/t.x" gives "data/.t.x.lstore-recovery".
  // FreeRecoveryFile must build the same name, or its files would not be found here.
  const std::string base =
      (table.parent_path() / ("." + table.filename().string() + ".lstore-recovery")).string();
  std::vector<std::string> files;
  if (Exists(base)) files.push_back(base);
  // The numbered ones in order, up to the first gap after the last found.
  for (int n = 2, misses = 0; misses < 16; ++n) {
    const std::string name = base + "-" + std::to_string(n);
    if (Exists(name)) {
      files.push_back(name);
      misses = 0;
    } else {
      ++misses;
    }
  }
  return files;
}

std::string FreeRecoveryFile(const std::string& tableFile) {
  const std::filesystem::path table(tableFile);
  const std::string base =
      (table.parent_path() / ("." + table.filename().string() + ".lstore-recovery")).string();
  if (!Exists(base)) return base;
  // The lowest free number is taken, so a gap is filled again: with the plain name and -3 present,
  // the answer is -2. The name is only looked up, not reserved.
  for (int n = 2;; ++n) {
    const std::string name = base + "-" + std::to_string(n);
    if (!Exists(name)) return name;
  }
}

void WriteRecovery(const std::string& path, const TRecovery& recovery, std::string_view why) {
  // The records of a table are its owner's business, whatever the folder
  // lets others read: the file is made for the user alone.
  struct TPrivateFiles {
    // The mask belongs to the whole process, so the destructor puts the old one back, also when
    // ReplaceFile raises.
    mode_t Old = ::umask(077);
    ~TPrivateFiles() { ::umask(Old); }
  } privateFiles;
  (void)ReplaceFile(path, [&](TTextFile& out) {
    const std::string name = std::filesystem::path(recovery.File).filename().string();
    out.Write("# lstore recovery: changes to " + name +
              " that a browse session made and did not "
              "write, kept when " +
              std::string(why) + ".\n");
    out.Write("# 'lstore browse " + name + "' offers to apply them (a) or to discard them (d); " +
              name + " itself is as it was.\n");
    // The notes are for a person to read. ReadRecovery skips lines that begin with #, so a
    // recovery read back has no Notes.
    for (const std::string& note : recovery.Notes) out.Write("# " + VisibleMessage(note) + "\n");
    out.Write(std::string(kFormat) + "\n");
    out.Write("file\t" + EscapeTsv(recovery.File) + "\n");
    // The records and fields lines must come before the first item, because ReadRecovery checks
    // each item against them.
    out.Write("records\t" + std::to_string(recovery.Records) + "\n");
    out.Write("fields\t" + TsvLine(recovery.Fields) + "\n");
    for (const TRecoveryItem& item : recovery.Items) {
      std::string line = std::string(kKindWords[item.Kind]) + "\t" + std::to_string(item.Record);
      // A delete has no values and ends after its record number. A single empty value still writes
      // its TAB, so it is read back as one value and not as none.
      if (!item.Values.empty()) line += "\t" + TsvLine(item.Values);
      out.Write(line + "\n");
    }
  });
}

// Reading is strict: an unknown word, a wrong number of values or an item out of order raises an
// exception naming the file and line, and no partial recovery is returned. ApplyRecovery relies on
// the order and the was lines checked here.
TRecovery ReadRecovery(const std::string& path) {
  TTextFile in;
  in.OpenRead(path);
  TRecovery recovery;
  int lineNumber = 0;
  // This never returns normally, so the code after a call may count on the condition just tested.
  // Skipped lines are counted too, which makes the number the one an editor shows.
  const auto fail = [&](const std::string& what) {
    throw Exception("'" + path + "' line " + std::to_string(lineNumber) + ": " + what);
  };
  const auto number = [&](std::string_view text, int from, int to) {
    int value = 0;
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      fail("'" + std::string(text) + "' is no record number");
    for (const char c : text) value = value * 10 + (c - '0');
    if (value < from || value > to) fail("record " + std::to_string(value) + " is out of range");
    return value;
  };
  const auto values = [&](const std::vector<std::string_view>& words, std::size_t from) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < words.size(); ++i) {
      try {
        out.push_back(UnescapeTsv(words[i]));
      } catch (const EConvertError& e) {
        fail(e.GetMessage());
      }
    }
    return out;
  };
  bool format = false, records = false, fields = false;
  std::set<int> was;
  int last = 0;
  int lastRank = 0;  // was 0, set or delete 1, insert 2, at the record `last`
  std::string line;
  while (in.ReadLine(line)) {
    ++lineNumber;
    // Comments and empty lines may stand anywhere, also between items.
    if (line.empty() || line[0] == '#') continue;
    if (!format) {
      if (line != kFormat) fail("this is no lstore recovery file (of format 1)");
      format = true;
      continue;
    }
    const std::vector<std::string_view> words = Words(line);
    const std::string_view kind = words[0];
    if (kind == "file") {
      const std::vector<std::string> file = values(words, 1);
      if (file.size() != 1) fail("file wants one name");
      recovery.File = file[0];
    } else if (kind == "records") {
      if (words.size() != 2) fail("records wants one number");
      recovery.Records = number(words[1], 0, 2147483647);
      records = true;
    } else if (kind == "fields") {
      recovery.Fields = values(words, 1);
      fields = true;
    } else {
      const auto* word = std::find(std::begin(kKindWords), std::end(kKindWords), kind);
      if (word == std::end(kKindWords)) fail("unknown item '" + std::string(kind) + "'");
      if (!records || !fields) fail("an item before the records and fields lines");
      if (words.size() < 2) fail(std::string(kind) + " wants a record number");
      const auto itemKind = static_cast<TRecoveryItem::TKind>(word - std::begin(kKindWords));
      // A new record may follow record 0, which puts it before the first one. The other kinds name
      // an existing record and start at 1.
      const int first = itemKind == TRecoveryItem::riInsert ? 0 : 1;
      TRecoveryItem item{itemKind, number(words[1], first, recovery.Records), values(words, 2)};
      const std::size_t wanted = itemKind == TRecoveryItem::riDelete ? 0 : recovery.Fields.size();
      if (item.Values.size() != wanted)
        fail(std::to_string(item.Values.size()) + " values, the table has " +
             std::to_string(recovery.Fields.size()) + " fields");
      const int rank = itemKind == TRecoveryItem::riWas      ? 0
                       : itemKind == TRecoveryItem::riInsert ? 2
                                                             : 1;
      // Record numbers may not fall, and at one record the rank may not fall either. "was 3, set
      // 3, insert 3, insert 3" passes; "insert 3, set 3" fails because rank 1 follows 2, and "set
      // 3, delete 3" because a record takes only one of the two.
      if (item.Record < last || (item.Record == last && rank < lastRank) ||
          (item.Record == last && rank == 1 && lastRank == 1))
        fail("the items are out of order");
      if (itemKind == TRecoveryItem::riWas) was.insert(item.Record);
      // The was line must already have been read, so that ApplyRecovery can compare the record
      // before it changes anything. An insert at 0 has no record before it and needs none.
      if (item.Record > 0 && itemKind != TRecoveryItem::riWas && was.count(item.Record) == 0)
        fail("record " + std::to_string(item.Record) + " has no was line");
      last = item.Record;
      lastRank = rank;
      recovery.Items.push_back(std::move(item));
    }
  }
  in.Close();
  if (!format) fail("this is no lstore recovery file (of format 1)");
  // The file line is not required; without it, File stays empty.
  if (!records || !fields) fail("the records or fields line is missing");
  return recovery;
}

int ApplyRecovery(const TRecovery& recovery, TDataSet& table, const TPackageSession& session) {
  const std::string file = recovery.File;
  const auto changed = [&](const std::string& what) {
    throw Exception("'" + file + "' changed since the changes were made: " + what +
                    "; nothing applied");
  };
  if (FieldNames(table) != recovery.Fields) changed("its fields are not those of the changes");
  // Nothing reads this object, but it must live to the end of the function: the record numbers
  // below are positions in the file's order. The user's filter and sort come back on return and
  // also when a check raises.
  const TFileOrder order(table);
  if (table.GetRecordCount() != recovery.Records)
    changed("it has " + std::to_string(table.GetRecordCount()) +
            " records, the changes were made to " + std::to_string(recovery.Records));
  const std::vector<TField*> fields = AllFields(table);
  // Every check before any change.
  std::map<int, const std::vector<std::string>*> before;
  for (const TRecoveryItem& item : recovery.Items) {
    if (item.Kind != TRecoveryItem::riWas) continue;
    table.SetRecNo(item.Record);
    // The texts come from the same CurrentValues call that Keep and Collect use, so equal contents
    // compare as equal texts.
    if (CurrentValues(table, fields, session.GetRecordTexts(), session.GetFieldText()) !=
        item.Values)
      changed("record " + std::to_string(item.Record) + " no longer holds what it did");
    // The pointer refers into `recovery`, which is not changed while the map is in use.
    before[item.Record] = &item.Values;
  }
  // From the last record to the first, so that the numbers before each stay
  // the file's: at each, the records that follow it first, then its own
  // change.
  int none = 0;  // typed values given as a text that is none of the type's
  const auto setValues = [&](const std::vector<std::string>& values,
                             const std::vector<std::string>* was) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // For a set, only the cells that differ are assigned: from "Anna", "5" to "Anna", "7" only
      // the second is. For a new record, empty texts are skipped, so those cells keep what Append
      // or Insert gave them.
      if (was != nullptr ? values[i] == (*was)[i] : values[i].empty()) continue;
      try {
        fields[i]->SetAsString(values[i]);
      } catch (const EConvertError&) {
        // A typed field takes values only, and this text ("NA", pasted) reads
        // as none: the cell stays without one, and the caller says so.
        if (fields[i]->GetDataType() == ftString) throw;
        fields[i]->Clear();
        ++none;
      }
    }
  };
  // The inner loop does the advancing. Take six records with "set 2, insert 2 A, insert 2 B,
  // delete 5": record 5 is deleted, B is inserted at 3, A is inserted at 3 and moves B to 4, and
  // last record 2 is set.
  for (auto item = recovery.Items.rbegin(); item != recovery.Items.rend();) {
    const int record = item->Record;
    // This record's items, read backwards: the inserts (last first), then
    // its set or delete, then its was line.
    for (; item != recovery.Items.rend() && item->Record == record; ++item) {
      switch (item->Kind) {
        case TRecoveryItem::riInsert:
          // The last first, each in front of the one inserted before it
          // (after the last record: appended), so that they end in order.
          if (record == table.GetRecordCount()) {
            // The count is the present one. With three records and A and B new after the third, B
            // is appended as 4; the count is then 4, so A is inserted in front of B.
            table.Append();
          } else {
            table.SetRecNo(record + 1);
            table.Insert();
          }
          setValues(item->Values, nullptr);
          table.Post();
          break;
        case TRecoveryItem::riSet:
          table.SetRecNo(record);
          table.Edit();
          // ReadRecovery refuses a set without its was line, so the record is in `before`.
          setValues(item->Values, before.at(record));
          table.Post();
          break;
        case TRecoveryItem::riDelete:
          table.SetRecNo(record);
          table.Delete();
          break;
        case TRecoveryItem::riWas:
          break;
      }
    }
  }
  return none;
}

// ---- TSessionChanges -----------------------------------------------------

TSessionChanges::TSessionChanges(const TPackageSession& session, TDataSet& table)
    : FSession(session), FTable(table) {
  // The base must be there before the handlers, since Keep tests ids against it. The handlers hold
  // this object's address, so it must stay in place, and the table must outlive it.
  Rebase();
  FTable.SetBeforeEdit({[this](TDataSet& t) { Keep(t); }, {}});
  FTable.SetBeforeDelete({[this](TDataSet& t) { Keep(t); }, {}});
}

// Empty handlers are set; whatever was installed before the constructor ran does not come back.
TSessionChanges::~TSessionChanges() {
  FTable.SetBeforeEdit({});
  FTable.SetBeforeDelete({});
}

// To be called whenever the file and the table agree, at the open and after each write. Position i
// of FBaseIds stands for the file's record i + 1, and an id above FBaseMax counts as a record
// added since.
void TSessionChanges::Rebase() {
  FBaseIds = FSession.ReadRowIds(FTable);
  FBaseMax = FBaseIds.empty() ? 0 : *std::max_element(FBaseIds.begin(), FBaseIds.end());
  FBefore.clear();
}

// Runs before an edit or a delete, while the record still has its old values. Only the first call
// for a row stores them, so a second edit cannot replace the file's values with those of the
// first. New rows are passed over, as Collect reads them at the end.
void TSessionChanges::Keep(TDataSet& table) {
  const int id = RowIdOf(table.GetBookmarkPtr());
  if (id <= 0 || id > FBaseMax || FBefore.count(id) > 0) return;
  FBefore.emplace(id, CurrentValues(table, AllFields(table), FSession.GetRecordTexts(),
                                    FSession.GetFieldText()));
}

// Compares the rows present now with those of the last Rebase: first new and changed rows, then
// deleted ones, then a was line for each record named. It moves the table's cursor and leaves the
// filter off, so it suits the end of a session.
TRecovery TSessionChanges::Collect(const std::string& file) {
  TRecovery recovery;
  recovery.File = file;
  recovery.Records = static_cast<int>(FBaseIds.size());
  recovery.Fields = FieldNames(FTable);
  if (FTable.GetFiltered()) FTable.SetFiltered(false);
  const std::vector<TField*> fields = AllFields(FTable);
  const auto valuesOf = [&](int id) {
    FTable.GotoBookmark(BookmarkOf(id));
    return CurrentValues(FTable, fields, FSession.GetRecordTexts(), FSession.GetFieldText());
  };
  std::unordered_map<int, int> numberOf;  // of the file's records, by row id
  numberOf.reserve(FBaseIds.size());
  // Row ids may have gaps: ids 4, 7 and 9 are records 1, 2 and 3.
  for (std::size_t i = 0; i < FBaseIds.size(); ++i) numberOf[FBaseIds[i]] = static_cast<int>(i) + 1;

  std::vector<TRecoveryItem> items;
  std::unordered_set<int> present;
  std::set<int> named;  // the file's records the items name: each gets its was line
  int follows = 0;      // the file's record the next new one follows
  for (const int id : FSession.ReadRowIds(FTable)) {
    if (id > FBaseMax) {
      // With base ids 1, 2, 3 and rows now 1, 4, 3, row 4 is written as an insert after record 1.
      // That record is named although it did not change, so that the place is checked before the
      // insert is applied.
      items.push_back({TRecoveryItem::riInsert, follows, valuesOf(id)});
      if (follows > 0) named.insert(follows);
      continue;
    }
    const auto number = numberOf.find(id);
    if (number == numberOf.end()) continue;  // none: it went before the file was last written
    follows = number->second;
    present.insert(id);
    const auto kept = FBefore.find(id);
    // A row that Keep never saw was not edited, so its values need not be read.
    if (kept == FBefore.end()) continue;
    std::vector<std::string> now = valuesOf(id);
    if (now == kept->second) continue;  // changed back, or an edit that changed nothing
    items.push_back({TRecoveryItem::riSet, number->second, std::move(now)});
    named.insert(number->second);
  }
  for (const auto& [id, values] : FBefore) {
    // Rows with kept values that are no longer in the table were deleted.
    if (present.count(id) > 0) continue;
    items.push_back({TRecoveryItem::riDelete, numberOf.at(id), {}});
    named.insert(numberOf.at(id));
  }
  for (const int number : named) {
    const int id = FBaseIds[static_cast<std::size_t>(number - 1)];
    const auto kept = FBefore.find(id);
    // A record without kept values was not touched since the base, so what it holds now is what
    // the file holds. A deleted one can no longer be read, but the handler before the delete kept
    // its values.
    items.push_back(
        {TRecoveryItem::riWas, number, kept != FBefore.end() ? kept->second : valuesOf(id)});
  }
  // By record; at one the was line, the set or delete, then the inserts in
  // the order they stand.
  std::stable_sort(items.begin(), items.end(), [](const TRecoveryItem& a, const TRecoveryItem& b) {
    // Set and delete share a rank because a record has at most one of them. Inserts after the same
    // record compare as equal, and the stable sort leaves them in row order.
    const auto rank = [](const TRecoveryItem& item) {
      return item.Kind == TRecoveryItem::riWas ? 0 : item.Kind == TRecoveryItem::riInsert ? 2 : 1;
    };
    return a.Record != b.Record ? a.Record < b.Record : rank(a) < rank(b);
  });
  recovery.Items = std::move(items);
  return recovery;
}
