// stats: the table analysis of lstpkg, linked directly: what is in each field
// of a table, how often each country occurs, and the departments' groups.
//
//   stats staff.txt      (examples/staff.txt; the file is only read)
#include <iostream>

#include "analysis/ColumnStats.h"
#include "analysis/Frequencies.h"
#include "analysis/GroupBy.h"
#include "analysis/TableRecords.h"
#include "dataset/LnStore.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: stats TABLE-FILE\n";
    return 2;
  }
  try {
    TLineStore table(nullptr);
    table.SetFileName(argv[1]);
    table.SetInferTypes(true);  // Started holds dates: a Date field
    table.Open();

    // The figures of each field, read on the helper threads.
    const TStatsResult stats = ColumnStats(TTableRecords(table, {"Department", "Started"}));
    for (const TColumnStats& c : stats.Columns)
      std::cout << c.Name << ": " << c.Distinct << " distinct, " << CellValueText(c.Min) << " to "
                << CellValueText(c.Max) << '\n';

    // The three most frequent countries (the texts are views of the table's
    // cells: use them before the table closes).
    const TFrequencies countries = CountFrequencies(TTableRecords(table, {"Country"}), {3});
    for (std::size_t r = 0; r < countries.GetRowCount(); ++r)
      std::cout << CellValueText(countries.GetValue(r, 0)) << ' ' << countries.GetCount(r) << '\n';

    // Per department, the most people first: how many, and the first start.
    const std::vector<TAggregate> aggregates = ParseAggregates("count,min:Started");
    TGroupOptions mostFirst;
    mostFirst.Sort = ParseGroupSort("-count", {"Department"}, aggregates);
    const TGroups departments = GroupBy(TTableRecords(table, {"Department", "Started"}),
                                        {"Department"}, aggregates, mostFirst);
    for (std::size_t r = 0; r < departments.GetRowCount(); ++r)
      std::cout << CellValueText(departments.GetKey(r, 0)) << ": "
                << CellValueText(departments.GetAggregate(r, 0)) << " people since "
                << CellValueText(departments.GetAggregate(r, 1)) << '\n';
    table.Close();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "stats: " << e.what() << '\n';
    return 1;
  }
}
