// The pre-pass of a load with quoted line breaks: a scan of a part's quote
// characters from either state, and the joining of the parts' scans.
#include "grid/internal/QuoteScan.h"

#include <cstring>

namespace {

bool IsLineEnd(char c) noexcept {
  return c == '\r' || c == '\n';
}

// One scan of [from, to): the state between the quote characters it visits.
class TQuoteRun {
 public:
  TQuoteRun(const char* d, std::size_t from, std::size_t to, const TQuoteFormat& format,
            bool inQuotes) noexcept
      : FD(d), FTo(to), FFormat(format), FInQuotes(inQuotes), FStretch(from) {}

  // Runs to the end; answers whether the end lies inside a quoted field.
  // When `probe` is a position of the part, `probeInQuotes` tells whether
  // the scan was inside a quoted field there.
  bool ToEnd(std::size_t probe, bool& probeInQuotes) noexcept {
    probeInQuotes = false;
    bool probed = probe == kNoStart;
    std::size_t p = FStretch;
    while (p < FTo) {
      const void* hit = std::memchr(FD + p, FFormat.Quote, FTo - p);
      if (hit == nullptr) break;
      const auto q = static_cast<std::size_t>(static_cast<const char*>(hit) - FD);
      if (!probed && q >= probe) {
        probeInQuotes = FInQuotes;
        probed = true;
      }
      p = Take(q);
    }
    if (!probed) probeInQuotes = FInQuotes;
    return FInQuotes;
  }

  // Runs until the first record start outside quotes (the scan begins
  // inside a quoted field); kNoStart when the part has none.
  std::size_t FirstStart() noexcept {
    std::size_t p = FStretch;
    while (p < FTo) {
      const void* hit = std::memchr(FD + p, FFormat.Quote, FTo - p);
      const std::size_t q =
          hit == nullptr ? FTo : static_cast<std::size_t>(static_cast<const char*>(hit) - FD);
      if (!FInQuotes) {
        // A line end outside quotes before the next quote ends the record.
        for (std::size_t i = p; i < q; ++i)
          if (IsLineEnd(FD[i])) return PastLineEnd(i);
      }
      if (hit == nullptr) break;
      const bool wasInQuotes = FInQuotes;
      p = Take(q);
      if (wasInQuotes && !FInQuotes && FAtStart) return FStretch;  // closed by a line end
    }
    return kNoStart;
  }

 private:
  // Past the line end at `at` (CR LF counted as one).
  [[nodiscard]] std::size_t PastLineEnd(std::size_t at) const noexcept {
    return FD[at] == '\r' && at + 1 < FTo && FD[at + 1] == '\n' ? at + 2 : at + 1;
  }
  [[nodiscard]] bool Closes(std::size_t at) const noexcept {
    return at >= FTo || FD[at] == FFormat.Divider || IsLineEnd(FD[at]);
  }
  // True when the quote at q, outside quotes, opens a field: it stands at a
  // field's start, on a line that is not a comment.
  [[nodiscard]] bool Opens(std::size_t q) const noexcept {
    const bool stretchStart = q == FStretch;
    if (!(stretchStart && FAtStart)) {
      const char before = FD[q - 1];  // q > FStretch, or the stretch began after a divider
      if (before != FFormat.Divider && !IsLineEnd(before)) return false;
    }
    if (FFormat.Comment == '\0') return true;
    // The start of q's line, outside quotes.
    std::size_t e = q;
    while (e > FStretch && !IsLineEnd(FD[e - 1])) --e;
    if (e > FStretch) return FD[e] != FFormat.Comment;
    // The record had a quoted field before this stretch: no comment line.
    if (!FAtStart) return true;
    return FD[FStretch] != FFormat.Comment;
  }
  // Takes the quote at q; answers where to look for the next one.
  std::size_t Take(std::size_t q) noexcept {
    if (!FInQuotes) {
      if (Opens(q)) FInQuotes = true;
      return q + 1;
    }
    std::size_t close = q + 1;
    if (q + 1 < FTo && FD[q + 1] == FFormat.Quote) {  // a pair: it closes only as a pair
      close = q + 2;
      if (!Closes(close)) return q + 2;
    } else if (!Closes(close)) {
      return q + 1;  // a lone quote followed by content is content
    }
    FInQuotes = false;
    if (close >= FTo || IsLineEnd(FD[close])) {
      FStretch = close >= FTo ? FTo : PastLineEnd(close);
      FAtStart = true;
    } else {
      FStretch = close + 1;  // past the divider: the same record goes on
      FAtStart = false;
    }
    return FStretch;
  }

  const char* FD;
  std::size_t FTo;
  TQuoteFormat FFormat;
  bool FInQuotes;
  std::size_t FStretch;  // where the stretch outside quotes began
  bool FAtStart = true;  // it began at a record start (else after a divider)
};

}  // namespace

TPartQuotes ScanPart(const char* d, std::size_t from, std::size_t to,
                     const TQuoteFormat& format) noexcept {
  TPartQuotes part;
  part.FirstStart = TQuoteRun(d, from, to, format, true).FirstStart();
  bool probeInQuotes = false;
  part.OpenFromStart = TQuoteRun(d, from, to, format, false).ToEnd(part.FirstStart, probeInQuotes);
  if (part.FirstStart == kNoStart) {
    part.OpenFromQuote = true;
  } else if (!probeInQuotes) {
    // The scan from the part's start is outside quotes there too: from
    // there on both scans are one.
    part.OpenFromQuote = part.OpenFromStart;
  } else {
    bool unused = false;
    part.OpenFromQuote = TQuoteRun(d, part.FirstStart, to, format, false).ToEnd(kNoStart, unused);
  }
  return part;
}

std::vector<std::size_t> ResolveStarts(const std::vector<std::size_t>& cuts,
                                       const std::vector<TPartQuotes>& scans, bool& open) {
  std::vector<std::size_t> starts(scans.size(), kNoStart);
  open = false;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    if (!open) {
      starts[i] = cuts[i];
      open = scans[i].OpenFromStart;
    } else if (scans[i].FirstStart != kNoStart) {
      starts[i] = scans[i].FirstStart;
      open = scans[i].OpenFromQuote;
    }
  }
  return starts;
}
