// The field splitter and the grid's file loading, which reads a file line by
// line in large blocks and cuts each line into cells without copying it
// (OEM files are converted in one reused line buffer first).
#include "grid/DelimitedReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <new>

#include "grid/StrGrid.h"
#include "host/rtl/CodePage.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/TextFile.h"

TDelimitedReader::TDelimitedReader(char divider, char quote) noexcept : FQuote(quote) {
  FClass[static_cast<unsigned char>(divider)] = bcDivider;
  if (quote != '\0') FClass[static_cast<unsigned char>(quote)] = bcQuote;
}

void TDelimitedReader::Reset(std::string_view line) noexcept {
  FLine = line;
  FPos = 0;
  FMore = true;
  FField = {};
}

bool TDelimitedReader::Next() {
  if (!FMore) return false;
  if (FQuote != '\0' && FPos < FLine.size() && FLine[FPos] == FQuote)
    TakeQuoted();
  else
    TakeUnquoted();
  return true;
}

void TDelimitedReader::TakeUnquoted() noexcept {
  const char* const data = FLine.data();
  const std::size_t size = FLine.size();
  std::size_t i = FPos;
  while (i < size && FClass[static_cast<unsigned char>(data[i])] != bcDivider) ++i;
  FField = FLine.substr(FPos, i - FPos);
  FMore = i < size;
  FPos = i + 1;
}

void TDelimitedReader::TakeQuoted() {
  const char* const data = FLine.data();
  const std::size_t size = FLine.size();
  // A position closes the field when it is the end of the line or a divider.
  const auto closesAt = [&](std::size_t at) {
    return at >= size || FClass[static_cast<unsigned char>(data[at])] == bcDivider;
  };
  // Content is [segment, ...) of the line, after whatever FScratch holds; the
  // scratch is used only once a doubled quote has been collapsed.
  bool scratched = false;
  std::size_t segment = FPos + 1;
  std::size_t i = segment;
  std::size_t close;  // position of the character that closed the field
  std::size_t end;    // end of the last content segment
  for (;;) {
    while (i < size && FClass[static_cast<unsigned char>(data[i])] != bcQuote) ++i;
    if (i >= size) {  // no closing quote: the field runs to the end of the line
      end = close = size;
      break;
    }
    if (i + 1 < size && data[i + 1] == FQuote) {  // a doubled quote
      if (!scratched) FScratch.clear();
      scratched = true;
      FScratch.append(data + segment, i - segment);
      if (closesAt(i + 2)) {  // the pair closes the field and adds nothing
        end = segment = i;
        close = i + 2;
        break;
      }
      segment = i + 1;  // the second quote is content
      i += 2;
      continue;
    }
    if (closesAt(i + 1)) {
      end = i;
      close = i + 1;
      break;
    }
    ++i;  // a lone quote followed by content is content
  }
  if (scratched) {
    FScratch.append(data + segment, end - segment);
    FField = FScratch;
  } else {
    FField = FLine.substr(FPos + 1, end - (FPos + 1));
  }
  FMore = close < size;
  FPos = close + 1;
}

namespace {

// Records sampled before the cell array is sized from the file's length.
constexpr int kSampleRecords = 64;

// Size of the file in bytes; 0 when unknown.
long long FileSize(const std::string& fileName) {
  struct stat info {};
  return ::stat(fileName.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace

void TStrGrid::LoadFromFile(const std::string& fileName) {
  TTextFile file;
  try {
    file.OpenRead(fileName);
  } catch (const Exception&) {
    return;  // a file that cannot be opened leaves the grid as it was
  }
  Clear();
  FRowCount = 0;
  FColCount = 0;
  TDelimitedReader reader(FDivChar, FSepChar);
  std::string oemLine;  // reused: OEM lines are converted here before splitting
  std::string_view line;
  const auto nextLine = [&]() {
    if (!file.ReadLine(line)) return false;
    if (!FWinText) {
      oemLine.assign(line);
      OemToAnsi(oemLine.data(), oemLine.size());
      line = oemLine;
    }
    return true;
  };
  try {
    // The header is read even when the file is empty: one empty column name.
    if (!nextLine()) line = kEmptyCell;
    reader.Reset(line);
    int columns = 0;
    while (reader.Next()) {
      Add(reader.GetField());
      ++columns;
    }
    FColCount = columns;
    FRowCount = 1;
    // Growing the cell array by doubling would move every cell several
    // times; once a sample of records shows the bytes per line, room for the
    // whole file is made at once.
    const long long fileSize = FileSize(fileName);
    long long sampleBytes = 0;
    int sampled = 0;
    while (nextLine()) {
      if (sampled < kSampleRecords) {
        sampleBytes += static_cast<long long>(line.size()) + 2;
        if (++sampled == kSampleRecords && fileSize > sampleBytes) {
          const long long lines = fileSize / (sampleBytes / sampled) + 1;
          const long long cells = lines >= INT_MAX / columns ? INT_MAX : (lines + 1) * columns;
          try {
            Reserve(static_cast<int>(std::min<long long>(INT_MAX, cells)));
          } catch (const std::bad_alloc&) {
            // Only a head start: a sample that misjudged the file grows as usual.
          }
        }
      }
      if (line.empty()) continue;  // an empty line holds no record
      reader.Reset(line);
      for (int c = 0; c < columns; ++c) Add(reader.Next() ? reader.GetField() : kEmptyCell);
      ++FRowCount;
    }
  } catch (const Exception&) {
    // A read error ends the load quietly, with the rows completed before it.
    TrimToCounts();
  } catch (...) {
    TrimToCounts();
    throw;
  }
}
