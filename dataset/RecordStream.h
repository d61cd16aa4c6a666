// What TLineStore::StreamRecords hands out: the records of a file read
// straight through, in runs (one run a part of the file), to a sink of the
// host's. A run's texts are views into the part's own buffer; a sink may
// prepare its output of a run on the helper thread that read it (Make), and
// takes the runs in file order on the calling thread (Hand).
//
//   struct TCount final : TRecordStreamSink {
//     long long Records = 0;
//     bool WantsTexts() const noexcept override { return false; }
//     bool Hand(const TStreamedRun& run, std::string&) override { Records += run.Count; return
//     true; }
//   };
//
// Borrows: nothing; a run and its texts are valid for the call.
// Threads: Make on any of the stream's threads, several runs at once; Hand
//          on the thread that called StreamRecords, one run at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The records of one part of the file that are in view, in file order.
struct TStreamedRun {
  std::size_t Count = 0;  // records
  std::size_t Width = 0;  // texts a record: one per field asked for
  // Count * Width texts, record after record (none when the sink wants no
  // texts): each the field's cell whole, as ReadRecordTexts gives it.
  const std::string_view* Texts = nullptr;
  // The number in view (from 1) of the run's first record; 0 in Make,
  // where the runs before it are not counted yet.
  long long First = 0;
  // The part of the file it is (from 0), the same in Make and Hand: a sink
  // may keep what it made of a run for its hand-over.
  std::size_t Part = 0;
};

class TRecordStreamSink {
 public:
  TRecordStreamSink() = default;
  TRecordStreamSink(const TRecordStreamSink&) = delete;
  TRecordStreamSink& operator=(const TRecordStreamSink&) = delete;
  virtual ~TRecordStreamSink() = default;

  // False: the sink counts the records only, and no texts are kept.
  [[nodiscard]] virtual bool WantsTexts() const noexcept { return true; }
  // True: a typed field's text is its cell's own (up to a zero byte) when
  // it reads as a value of the type, else empty, as ReadRecordTexts' ttCell
  // gives it (for a reader of the values); false: its cell whole.
  [[nodiscard]] virtual bool WantsValueCells() const noexcept { return false; }
  // On the helper thread that read the run: may write the run's output into
  // `out`, a buffer of the run's own (empty on entry), for Hand.
  virtual void Make(const TStreamedRun& run, std::string& out) {
    (void)run;
    (void)out;
  }
  // On the calling thread, in file order, with what Make wrote. False: no
  // more records are wanted, and the stream stops reading.
  virtual bool Hand(const TStreamedRun& run, std::string& out) = 0;
};
