// Results in a text form (see ResultRows.h).
#include "tools/lstore/output/ResultRows.h"

#include <span>
#include <string_view>

// Feeds the rows to the record writer of the chosen format, filling each row again in every pass
// the writer asks for. `fill` must therefore give the same texts for the same r each time.
void WriteResultRows(std::ostream& out, TTextFormat format, const std::vector<std::string>& names,
                     const std::vector<TColumnKind>& kinds, std::size_t rows,
                     const std::function<void(std::size_t, std::vector<std::string>&)>& fill) {
  const std::unique_ptr<TRecordWriter> writer = MakeRecordWriter(format, out, names, kinds, {});
  std::vector<std::string> values(names.size());
  std::vector<std::string_view> views(names.size());
  for (int pass = 0; pass < writer->GetPasses(); ++pass) {
    writer->BeginPass(pass);
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::string& v : values) v.clear();
      fill(r, values);
      // Taken anew for each row, since `fill` may have moved a string's characters and left the
      // earlier view dangling.
      for (std::size_t i = 0; i < values.size(); ++i) views[i] = values[i];
      writer->Record(std::span<const std::string_view>(views));
    }
  }
  writer->Finish();
}
