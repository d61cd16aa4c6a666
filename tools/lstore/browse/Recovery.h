// What a browse session changed and did not write, kept so that nothing is
// lost when the session ends without the user's word (the terminal hung up
// or went away, lstore was told to end): the changes go into a recovery
// file beside the table, which the next `lstore browse FILE` offers to apply
// or to discard. The table file itself is never touched for it.
//
// The recovery file of "dir/staff.txt" is "dir/.staff.txt.lstore-recovery"
// (a later one, made while that one still waits, ".lstore-recovery-2", -3,
// ...). It is text, one item a line, TAB between the words, every value
// escaped as in lstore's TSV (\\, \t, \n, \r, \0), so that a person can read it
// and apply it by hand too:
//
//   # ...                     comments: what the file is and how to use it
//   lstore-recovery 1         the format
//   file staff.txt            the table file, as it was named
//   records 36                the records the file had when the changes began
//   fields Id Name ...        its field names
//   was 3 E1003 Carla ...     record 3 (of those 36) held these values
//   set 3 E1003 Carla ...     record 3 becomes these values
//   delete 5                  record 5 goes
//   insert 7 E1040 ...        a new record after record 7 (0: before the first)
//
// Items stand in the order of their record numbers; at one number the was
// line first, then its set or delete, then the records inserted after it,
// in their order. Every record that a set, a delete or an insert names has
// its was line. Values are those of each field as lstore's TSV writes them
// (a typed field's value in its plain form, empty for none).
//
// Applying checks first that the table is the one the changes were made to:
// the same field names, the same number of records, and every record a was
// line names holding exactly those values. When the file changed meanwhile
// (another program, or a session that wrote it) and any of that differs,
// nothing is applied and the recovery stays. Otherwise the records are set,
// deleted and inserted as said (a set changes only the fields whose values
// differ from its was line), so that the table is what the session had; it
// is then the user's to look over and write back.
//
// Threads: the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/db/DataSet.h"

class TPackageSession;

struct TRecoveryItem {
  enum TKind : std::uint8_t { riWas, riSet, riDelete, riInsert };
  TKind Kind;
  int Record;                       // 1..records; for an insert the record it follows, 0 for none
  std::vector<std::string> Values;  // one per field (none for a delete)
  friend bool operator==(const TRecoveryItem&, const TRecoveryItem&) = default;
};

struct TRecovery {
  std::string File;                 // the table file, as named
  int Records = 0;                  // the file's records the items refer to
  std::vector<std::string> Fields;  // its field names
  std::vector<TRecoveryItem> Items;
  std::vector<std::string> Notes;  // written as comments (what could not be kept); not read

  [[nodiscard]] bool Empty() const noexcept;
  // What the items do, for the messages: "2 changed records, 1 new record
  // and 1 deleted record" (the kinds there are).
  [[nodiscard]] std::string Summary() const;
};

// The recovery files of `tableFile`, the oldest first (the plain name, then
// -2, -3, ...), those that exist.
[[nodiscard]] std::vector<std::string> RecoveryFilesOf(const std::string& tableFile);
// The name the next recovery of `tableFile` takes: the plain one, or the
// first numbered one that is free.
[[nodiscard]] std::string FreeRecoveryFile(const std::string& tableFile);

// Writes `recovery` to `path` as above, replacing the file safely
// (host/rtl/FileReplace.h), a new one readable by its owner only; `why`
// goes into its first comment ("the terminal hung up"). Raises what the
// replace raises.
void WriteRecovery(const std::string& path, const TRecovery& recovery, std::string_view why);
// Reads a recovery file. Raises EInOutError for a file that cannot be read,
// and Exception "'PATH' line N: ..." for one that is no recovery file or
// does not hold together (an item of an unknown kind, a record number out
// of range or out of order, a wrong number of values, a bad escape).
[[nodiscard]] TRecovery ReadRecovery(const std::string& path);
// Applies `recovery` to the open `table` (see above), whatever its filter
// and sort, which stay as they were; its values are read through the
// session's readers, as TSessionChanges reads them. Raises Exception "'FILE'
// changed since the changes were made: ...; nothing applied" when the checks fail, and what the
// dataset raises for a value it refuses (the changes before it stay made: the table is then marked
// changed but the file untouched).
// Answers the typed values it could not set, their text reading as none of
// the type's ("NA" in a pasted record of an Integer field): those cells are
// left without a value.
int ApplyRecovery(const TRecovery& recovery, TDataSet& table, const TPackageSession& session);

// Keeps track of the records a session changes in an open table, from its
// open or its last write-back (Rebase) on: which of the file's records were
// edited or deleted, with the values they had, and which records are new
// (by their row ids, TLineStore::ReadRowIds). It hooks the table's
// BeforeEdit and BeforeDelete events for its life.
//
// Owns:    the ids of the table's rows as last read or written, and the
//          values of the records changed since.
// Borrows: the session and the table, for its life.
class TSessionChanges {
 public:
  TSessionChanges(const TPackageSession& session, TDataSet& table);
  ~TSessionChanges();
  TSessionChanges(const TSessionChanges&) = delete;
  TSessionChanges& operator=(const TSessionChanges&) = delete;

  // The table as it stands is the file's now (written back).
  void Rebase();
  // The changes since the open or the last Rebase, as a recovery of the
  // table file `file`. Switches the table's filter off (every record must
  // be seen) and moves its cursor.
  [[nodiscard]] TRecovery Collect(const std::string& file);

 private:
  // Before an edit or a delete: the record's values, the first time one of
  // the file's records changes.
  void Keep(TDataSet& table);

  const TPackageSession& FSession;
  TDataSet& FTable;
  std::vector<int> FBaseIds;  // the rows of the file, in its order
  int FBaseMax = 0;           // the highest of them: a higher id is a new record
  std::unordered_map<int, std::vector<std::string>> FBefore;  // by row id
};
