// The recovery of a browse session's unwritten changes (browse/Recovery.h):
// whatever a session did to a table (edits, inserts anywhere, deletes,
// pastes, a write-back half-way, a filter and a sort in force), the changes
// collected, written, read back and applied to the file opened afresh give
// the table the session had; a file that changed meanwhile gets nothing; a
// damaged recovery file is refused naming its line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "host/app/Clipboard.h"
#include "host/classes/PropInfo.h"
#include "tests/RaisedMessage.h"
#include "tests/tools/ProcessRunner.h"
#include "tools/lstore/browse/Recovery.h"
#include "tools/lstore/output/Records.h"
#include "tools/lstore/session/PackageSession.h"

namespace {

// The tests call records by number, counted from 1 without the header line; here the number equals
// the Id, so record 2 is Rome. The text ends in a line end, so a test can append a fifth record to
// it.
const char* const kTable =
    "Id\tCity\tQty\n"
    "1\tOslo\t4\n"
    "2\tRome\tNA\n"
    "3\tLima\t7\n"
    "4\tBern\t1\n";

// The tests share one course: open the file, edit, collect the changes, cancel them, close, then
// open the file again and apply what was collected. The cancel has to come before the close,
// because closing a table writes its pending changes to the file.
class RecoveryTest : public TTempDirTest {
 protected:
  // A table of the session on the file, with Qty an Integer field; its
  // quoted fields may hold line breaks, so that a value may hold one.
  TDataSet& Open(const std::string& file) {
    // The properties are set while the table is still closed, so that the opening already reads
    // Qty as Integer and accepts line breaks inside quotes.
    TDataSet& table = FSession.NewTable({});
    SetPropText(table, "FieldTypes", "Qty=Integer");
    SetBoolProp(table, "QuotedLineBreaks", true);
    SetPropText(table, "FileName", file);
    table.Open();
    return table;
  }
  // Every record's values in the file's order (the filter and sort off).
  static std::vector<std::vector<std::string>> Records(TDataSet& table) {
    // The filter and the index are saved here and put back at the end. The table is thus still
    // filtered and sorted when the changes are collected after this call.
    const bool filtered = table.GetFiltered();
    const std::string index = GetPropText(table, "IndexFieldNames");
    table.SetFiltered(false);
    SetPropText(table, "IndexFieldNames", "");
    std::vector<std::vector<std::string>> records;
    const std::vector<TField*> fields = SelectFields(table, {});
    for (table.First(); !table.GetEof(); table.Next())
      records.push_back(CurrentValues(table, fields, nullptr, nullptr));
    SetPropText(table, "IndexFieldNames", index);
    table.SetFiltered(filtered);
    return records;
  }
  // One complete edit of a single field, posted at once. recNo is the record's number at that
  // moment, so inserts and deletes made earlier in the same case shift it.
  static void Set(TDataSet& table, int recNo, const char* field, const std::string& value) {
    table.SetRecNo(recNo);
    table.Edit();
    table.FieldByName(field)->SetAsString(value);
    table.Post();
  }
  // Inserts a record before number beforeRecNo, whose number the new record then takes; 0 appends
  // it at the end. Qty is left without a value.
  static void Add(TDataSet& table, int beforeRecNo, const std::string& id) {
    if (beforeRecNo == 0) {
      table.Append();
    } else {
      table.SetRecNo(beforeRecNo);
      table.Insert();
    }
    table.FieldByName("Id")->SetAsString(id);
    table.FieldByName("City")->SetAsString("New " + id);
    table.Post();
  }

  TPackageSession FSession{PackageBesideLstore()};
};

TEST_F(RecoveryTest, AppliedToTheFileTheChangesGiveTheSessionsTable) {
  struct Case {
    const char* Name;
    // The edits also receive the change tracker, because a case that writes back half-way has to
    // rebase it.
    std::function<void(TDataSet&, TSessionChanges&)> Edits;
    const char* Summary;
  } cases[] = {
      {"an edit", [](TDataSet& t, TSessionChanges&) { Set(t, 2, "City", "Roma"); },
       "1 changed record"},
      {"deletes, the first and the last",
       [](TDataSet& t, TSessionChanges&) {
         // After the first delete Bern is number 3 in the session but still record 4 of the file,
         // so the collected changes have to go by the file's numbers.
         t.First();
         t.Delete();
         t.Last();
         t.Delete();
       },
       "2 deleted records"},
      {"inserts at the start, two in the middle, one at the end",
       [](TDataSet& t, TSessionChanges&) {
         // The order becomes a, Oslo, Rome, b, c, Lima, Bern, d. Both b and c fall between records
         // 2 and 3 of the file, so their order within that gap has to survive too.
         Add(t, 1, "a");
         Add(t, 4, "b");
         Add(t, 5, "c");
         Add(t, 0, "d");
       },
       "4 new records"},
      {"a new record edited, a record deleted where one was inserted",
       [](TDataSet& t, TSessionChanges&) {
         // x becomes number 3, between Rome and Lima, so the next line edits the new record
         // itself. It stays one new record and does not count as a changed one. The delete then
         // takes Rome, the record just before it.
         Add(t, 3, "x");
         Set(t, 3, "Qty", "12");
         t.SetRecNo(2);
         t.Delete();
       },
       "1 new record and 1 deleted record"},
      {"pasted rows",
       [this](TDataSet& t, TSessionChanges&) {
         Clipboard().SetBackend(nullptr);
         // The second row has an empty Qty, so a new record without a typed value makes the round
         // trip as well.
         Clipboard().SetAsText("8\tLyon\t2\r\n9\tNice\t\r\n");
         t.First();
         Set(t, 1, "Qty", "5");
         FSession.PasteFromClipboard(t);
       },
       "1 changed record and 2 new records"},
      {"values to escape", [](TDataSet& t, TSessionChanges&) { Set(t, 3, "City", "a\tb\\c\nd"); },
       "1 changed record"},
      {"under a filter and a sort",
       [](TDataSet& t, TSessionChanges&) {
         // Sorted by City descending and without Oslo, the view is Rome, Lima, Bern. The case
         // moves with First and Last because positions in this view are not the file's record
         // numbers.
         SetPropText(t, "IndexFieldNames", "City DESC");
         t.SetFilterText("Id <> '1'");
         t.SetFiltered(true);
         t.First();  // Rome, record 2 of the file
         t.Edit();
         t.FieldByName("City")->SetAsString("Roma");
         t.Post();
         t.Last();
         t.Delete();  // Bern, record 4
       },
       "1 changed record and 1 deleted record"},
      {"a write-back half-way: the changes after it",
       [this](TDataSet& t, TSessionChanges& changes) {
         // The table written back is a, Oslo, Roma, Lima, Bern, five records in the file.
         Add(t, 1, "a");
         Set(t, 3, "City", "Roma");
         FSession.WriteBack(t);
         // Makes the table just written the new starting point. Without it the insert of a and the
         // edit of Rome would be collected again, although the file already holds them. Changing a
         // to Aa therefore counts as a changed record, not a new one.
         changes.Rebase();
         Set(t, 1, "City", "Aa");
         t.SetRecNo(3);
         t.Delete();
         Add(t, 0, "z");
       },
       "1 changed record, 1 new record and 1 deleted record"},
      {"changed and changed back",
       [](TDataSet& t, TSessionChanges&) {
         // The outcome is compared with the starting values, so two edits that cancel each other
         // out leave nothing to recover.
         Set(t, 2, "City", "Roma");
         Set(t, 2, "City", "Rome");
       },
       "no changes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs the file written anew, since closing the fresh table at the end of the
    // previous case wrote the recovered changes into it.
    const std::string file = Write("t.txt", kTable);
    TDataSet& session = Open(file);
    TSessionChanges changes(FSession, session);
    c.Edits(session, changes);
    // Taken before the cancel below, which drops the edits from the session's table.
    const std::vector<std::vector<std::string>> wanted = Records(session);
    const TRecovery recovery = changes.Collect(file);
    EXPECT_EQ(recovery.Summary(), c.Summary);
    WriteRecovery(Path("r"), recovery, "the test ended");
    const TRecovery read = ReadRecovery(Path("r"));
    // The items must come back from the file unchanged, including a value that holds a TAB, a
    // backslash and a line break.
    EXPECT_EQ(read.Items, recovery.Items);
    // Drops the edits so that the close does not write them; the file then is still the one the
    // changes were collected against.
    FSession.CancelChanges(session);
    session.Close();

    TDataSet& fresh = Open(file);
    ApplyRecovery(read, fresh, FSession);
    EXPECT_EQ(Records(fresh), wanted);
    // An empty recovery, as from the case changed and changed back, must leave the table
    // unmodified.
    EXPECT_EQ(FSession.GetModified(fresh), !recovery.Empty());
    fresh.Close();
  }
}

// A value nobody changed keeps its text ("NA" of a typed field, which reads
// as no value); the file is exactly the session's table written back.
TEST_F(RecoveryTest, AnEditChangesOnlyTheFieldsThatChanged) {
  const std::string file = Write("t.txt", kTable);
  TDataSet& session = Open(file);
  TSessionChanges changes(FSession, session);
  Set(session, 2, "City", "Roma");
  const TRecovery recovery = changes.Collect(file);
  FSession.CancelChanges(session);
  session.Close();
  TDataSet& fresh = Open(file);
  ApplyRecovery(recovery, fresh, FSession);
  // The close writes the applied change to the file, which the next line reads.
  fresh.Close();
  EXPECT_EQ(Read("t.txt"), "Id\tCity\tQty\n1\tOslo\t4\n2\tRoma\tNA\n3\tLima\t7\n4\tBern\t1\n");
}

// A new record's typed cell may hold a text that is no value of its type
// (NA, pasted): a typed field takes values only, so the cell is left
// without one, and counted for the message.
TEST_F(RecoveryTest, ATypedTextThatReadsAsNoneIsLeftEmptyAndCounted) {
  const std::string file = Write("t.txt", kTable);
  TDataSet& session = Open(file);
  TSessionChanges changes(FSession, session);
  Clipboard().SetBackend(nullptr);
  Clipboard().SetAsText("8\tLyon\tNA\r\n");
  FSession.PasteFromClipboard(session);
  const TRecovery recovery = changes.Collect(file);
  FSession.CancelChanges(session);
  session.Close();
  TDataSet& fresh = Open(file);
  // The result is the number of cells left without a value: one here, the pasted NA in Qty.
  EXPECT_EQ(ApplyRecovery(recovery, fresh, FSession), 1);
  fresh.Close();
  EXPECT_EQ(Read("t.txt"), std::string(kTable) + "8\tLyon\t\n");
}

TEST_F(RecoveryTest, TheFileIsTextAPersonCanRead) {
  const std::string file = Write("t.txt", kTable);
  TDataSet& session = Open(file);
  TSessionChanges changes(FSession, session);
  Set(session, 2, "City", "Ro\tma");
  session.Last();
  session.Delete();
  // The insert comes last and moves the other records down by one, yet the file below still names
  // them 2 and 4. Its items stand in the order of the file's records, not in the order of the
  // edits. In the insert line the first 0 is the place, ahead of record 1, and the second is the
  // Id.
  Add(session, 1, "0");
  WriteRecovery(Path("r"), changes.Collect(file), "the terminal hung up");
  FSession.CancelChanges(session);
  session.Close();
  EXPECT_EQ(Read("r"),
            "# lstore recovery: changes to t.txt that a browse session made and did not write, "
            "kept when the terminal hung up.\n"
            "# 'lstore browse t.txt' offers to apply them (a) or to discard them (d); t.txt "
            "itself is as it was.\n"
            "lstore-recovery\t1\n"
            "file\t" +
                file +
                "\n"
                "records\t4\n"
                "fields\tId\tCity\tQty\n"
                "insert\t0\t0\tNew 0\t\n"
                "was\t2\t2\tRome\tNA\n"
                "set\t2\t2\tRo\\tma\tNA\n"
                "was\t4\t4\tBern\t1\n"
                "delete\t4\n");
  struct stat st {};  // for the user alone, as the records are
  ASSERT_EQ(::stat(Path("r").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// What another program (or a session that wrote the file) changed since:
// nothing is applied, and the message says why.
TEST_F(RecoveryTest, AFileThatChangedMeanwhileGetsNothing) {
  const std::string file = Write("t.txt", kTable);
  TDataSet& session = Open(file);
  TSessionChanges changes(FSession, session);
  Set(session, 3, "City", "Lim");
  const TRecovery recovery = changes.Collect(file);
  FSession.CancelChanges(session);
  session.Close();
  // One recovery, which touches only record 3, meets four versions of the file. A different record
  // count or field list refuses it even where record 3 is intact, while a change in record 1 alone
  // does not matter.
  struct Case {
    const char* Name;
    std::string Text;
    std::string Message;
  } cases[] = {
      {"the record changed", "Id\tCity\tQty\n1\tOslo\t4\n2\tRome\tNA\n3\tLima!\t7\n4\tBern\t1\n",
       "'" + file +
           "' changed since the changes were made: record 3 no longer holds what it did; "
           "nothing applied"},
      {"a record more", std::string(kTable) + "5\tLyon\t3\n",
       "'" + file +
           "' changed since the changes were made: it has 5 records, the changes were "
           "made to 4; nothing applied"},
      {"other fields", "Id\tTown\tQty\n1\tOslo\t4\n2\tRome\tNA\n3\tLima\t7\n4\tBern\t1\n",
       "'" + file +
           "' changed since the changes were made: its fields are not those of the "
           "changes; nothing applied"},
      {"another record changed: applied all the same",
       "Id\tCity\tQty\n1\tOsl\t4\n2\tRome\tNA\n3\tLima\t7\n4\tBern\t1\n", kNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Write("t.txt", c.Text);
    TDataSet& fresh = Open(file);
    EXPECT_EQ(RaisedMessage([&] { ApplyRecovery(recovery, fresh, FSession); }), c.Message);
    // The table is modified exactly when no message was raised, so a refusal leaves no pending
    // change behind.
    EXPECT_EQ(FSession.GetModified(fresh), c.Message == kNoError);
    FSession.CancelChanges(fresh);
    fresh.Close();
  }
}

TEST_F(RecoveryTest, ADamagedRecoveryFileIsRefusedNamingItsLine) {
  const std::string head = "lstore-recovery\t1\nfile\tt.txt\nrecords\t2\nfields\tA\tB\n";
  struct Case {
    std::string Text;
    std::string Message;
  } cases[] = {
      {"A\tB\n", "line 1: this is no lstore recovery file (of format 1)"},
      {head + "set\t1\tx\ty\n", "line 5: record 1 has no was line"},
      {head + "was\t3\tx\ty\n", "line 5: record 3 is out of range"},
      {head + "was\t1\tx\n", "line 5: 1 values, the table has 2 fields"},
      {head + "was\t2\tx\ty\nwas\t1\tx\ty\n", "line 6: the items are out of order"},
      {head + "was\t1\tx\\q\ty\n", "line 5: Unknown escape \\q (use \\t, \\n, \\r, \\0 or \\\\)"},
      {head + "move\t1\n", "line 5: unknown item 'move'"},
      {"lstore-recovery\t1\nfile\tt.txt\n", "line 2: the records or fields line is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    Write("r", c.Text);
    // The message begins with the quoted path of the recovery file, so the cases list only what
    // follows it.
    EXPECT_EQ(RaisedMessage([&] { (void)ReadRecovery(Path("r")); }),
              "'" + Path("r") + "' " + c.Message);
  }
}

TEST_F(RecoveryTest, ANewRecoveryNeverTakesTheNameOfOneThatWaits) {
  const std::string file = Path("t.txt");
  EXPECT_EQ(RecoveryFilesOf(file), std::vector<std::string>{});
  EXPECT_EQ(FreeRecoveryFile(file), Path(".t.txt.lstore-recovery"));
  // Empty files are enough here, as a name counts as taken by its existence and not by its
  // content. The plain name comes first and numbering starts at 2, so with both present the next
  // free one ends in 3.
  Write(".t.txt.lstore-recovery", "");
  Write(".t.txt.lstore-recovery-2", "");
  EXPECT_EQ(FreeRecoveryFile(file), Path(".t.txt.lstore-recovery-3"));
  EXPECT_EQ(RecoveryFilesOf(file), (std::vector<std::string>{Path(".t.txt.lstore-recovery"),
                                                             Path(".t.txt.lstore-recovery-2")}));
}

}  // namespace
