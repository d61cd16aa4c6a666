// hello: a program that uses the lstpkg library directly, linked with it
// rather than loading the package: it opens a table, filters it, edits a
// record and closes the table, which writes the change back to the file.
//
//   hello staff.txt      (a copy of examples/staff.txt: the file is changed)
#include <iostream>
#include <string>

#include "dataset/LnStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hello TABLE-FILE\n";
    return 2;
  }
  try {
    TLineStore table(nullptr);
    table.SetFileName(argv[1]);
    table.SetFilterText("City = 'Oslo'");
    table.SetFiltered(true);
    table.Open();  // the first line names the fields

    std::cout << table.GetRecordCount() << " records in Oslo:\n";
    for (table.First(); !table.GetEof(); table.Next())
      std::cout << "  " << table.FieldByName("Name")->GetAsString() << '\n';

    // Everyone in Oslo moves to the Support department.
    for (table.First(); !table.GetEof(); table.Next()) {
      table.Edit();
      table.FieldByName("Department")->SetAsString("Support");
      table.Post();
    }
    table.Close();  // changed, so written back
    std::cout << "moved to Support\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "hello: " << e.what() << '\n';
    return 1;
  }
}
