// Groups: each part keeps a hash table of its groups (their keys, then the
// state of each aggregate in a few 64-bit words) and one of the distinct
// (group, value) pairs of each distinct:F; Finish merges them part after
// part and counts the pairs into their groups.
#include "analysis/GroupBy.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "analysis/AnalysisError.h"
#include "analysis/internal/ExactSum.h"
#include "analysis/internal/KeyRows.h"
#include "analysis/internal/KeyTable.h"
#include "analysis/internal/Parts.h"
#include "host/db/Dbconsts.h"
#include "host/db/Fields.h"
#include "host/rtl/Format.h"
#include "host/rtl/SysStrings.h"
#include "host/rtl/ValueText.h"

using namespace lst_analysis_detail;

namespace {

// Maps each spelled name to its kind. ParseAggregate searches it by name and KindName by kind, so
// both directions follow from the one table.
struct TAggregateName {
  std::string_view Name;
  TAggregateKind Kind;
};
// The kinds by name; count alone is akCount, with a field akCountValues.
constexpr TAggregateName kNames[] = {
    {"count", akCount}, {"sum", akSum}, {"mean", akMean},         {"stdev", akStdDev},
    {"min", akMin},     {"max", akMax}, {"distinct", akDistinct},
};
// Written out by hand beside kNames, so a kind added to the table has to be added here too, or the
// message for an unknown aggregate leaves it out.
constexpr const char* kKnown = "count, count:F, sum:F, mean:F, stdev:F, min:F, max:F, distinct:F";

std::string_view KindName(TAggregateKind kind) {
  // akCountValues has no row in kNames: it shares the word "count" with akCount, and only the
  // field after the colon tells them apart.
  if (kind == akCountValues) return "count";
  for (const TAggregateName& n : kNames)
    if (n.Kind == kind) return n.Name;
  return "?";
}

// The words of an aggregate's state.
std::size_t StateWords(TAggregateKind kind) {
  // Three words are two for a sum and one for its count of values, the moments of a stdev, or two
  // for a min or max cell and one saying that it is set. Step, CombineStates, SettleSlots and
  // GetAggregate index the state by this layout, so a change here has to be made in all of them.
  switch (kind) {
    case akSum:
    case akMean:
    case akStdDev:
    case akMin:
    case akMax:
      return 3;
    default:
      return 1;
  }
}

// Copies the bytes out rather than casting the pointer, which keeps clear of the aliasing rules. T
// has to be trivially copyable and fit in the words that StateWords reserves, with the third word
// of a sum left free for its count.
template <class T>
T Load(const std::uint64_t* words) noexcept {
  T value;
  std::memcpy(static_cast<void*>(&value), words, sizeof value);
  return value;
}
template <class T>
void Store(std::uint64_t* words, const T& value) noexcept {
  std::memcpy(words, static_cast<const void*>(&value), sizeof value);
}

// The column named `name` (ASCII case ignored; the first of that name).
std::size_t ColumnNamed(const std::vector<TSourceColumn>& columns, const std::string& name) {
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (SameText(columns[c].Name, name)) return c;
  throw EAnalysisError(Format(SFieldNotFound, {name}));
}

// Whether a cell of a column of `kind` has a value.
bool HasValue(TKeyKind kind, std::string_view text, TKeyCell& cell) noexcept {
  // A text cell carries its pointer and its length in Word; a typed cell has a null pointer and
  // its value in Word. The text is not copied here, so the cell is only good for as long as the
  // row's view is.
  if (kind == kkText) {
    if (IsNullText(text)) return false;
    cell = {text.data(), text.size()};
    return true;
  }
  cell.Text = nullptr;
  return ReadKeyWord(kind, text, cell.Word);
}

// The order of two result values: none first, numbers as numbers, texts by
// their bytes, the others by their Int.
int CompareValues(const TCellValue& a, const TCellValue& b) noexcept {
  // Two absent values compare equal and an absent one comes before a present one, so an ascending
  // sort puts groups without a value first and a descending one puts them last.
  if (!a.HasValue() || !b.HasValue())
    return a.HasValue() == b.HasValue() ? 0 : (a.HasValue() ? 1 : -1);
  // An integer and a float can meet here, so both are widened to one type before they are
  // compared.
  if (IsNumberValue(a) && IsNumberValue(b)) {
    const long double x = a.Kind == cvFloat ? static_cast<long double>(a.Float) : a.Int;
    const long double y = b.Kind == cvFloat ? static_cast<long double>(b.Float) : b.Int;
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.Kind == cvText && b.Kind == cvText) {
    const int c = CompareStr(a.Text, b.Text);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return a.Int < b.Int ? -1 : (a.Int > b.Int ? 1 : 0);
}

}  // namespace

// Splits at the first colon only, so a field name may itself hold colons: "sum: Unit:Price" gives
// akSum with the field "Unit:Price". The spaces around both halves are dropped. Whether the field
// exists is not looked at until a TGroupJob is built.
TAggregate ParseAggregate(std::string_view text) {
  const std::string_view item = TrimSpaces(text);
  const std::size_t colon = item.find(':');
  const std::string_view kind = TrimSpaces(item.substr(0, colon));
  const std::string_view field =
      colon == std::string_view::npos ? std::string_view{} : TrimSpaces(item.substr(colon + 1));
  for (const TAggregateName& n : kNames) {
    if (!SameText(kind, n.Name)) continue;
    // The table's single "count" row stands for two kinds; the presence of a field picks between
    // them.
    if (n.Kind == akCount) return {field.empty() ? akCount : akCountValues, std::string(field)};
    if (field.empty())
      throw EAnalysisError("The aggregate '" + std::string(item) +
                           "' needs a field: " + std::string(n.Name) + ":F");
    return {n.Kind, std::string(field)};
  }
  throw EAnalysisError("Unknown aggregate '" + std::string(item) + "': the aggregates are " +
                       kKnown);
}

std::vector<TAggregate> ParseAggregates(std::string_view text) {
  std::vector<TAggregate> aggregates;
  // The bound is <= so that the empty piece after a trailing comma is still visited and refused:
  // for "count," the second round starts at 6, the text's size. After the last item `from` becomes
  // size + 1, which ends the loop. An empty text is refused in the same way.
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string_view item = text.substr(from, comma - from);
    if (TrimSpaces(item).empty())
      throw EAnalysisError("An empty aggregate in '" + std::string(text) + "'");
    aggregates.push_back(ParseAggregate(item));
    from = comma + 1;
  }
  return aggregates;
}

// ParseGroupSort matches sort names against this text, so it has to stay in the form that users
// write.
std::string AggregateName(const TAggregate& aggregate) {
  std::string name(KindName(aggregate.Kind));
  if (aggregate.Kind != akCount) name += ":" + aggregate.Field;
  return name;
}

// With the key City and the aggregate count, "-count,City" gives two entries: aggregate 0
// descending, then key 0 ascending. The indices refer to the `keys` and `aggregates` passed in, so
// the job has to be built with the same lists in the same order.
std::vector<TGroupSort> ParseGroupSort(std::string_view text, const std::vector<std::string>& keys,
                                       const std::vector<TAggregate>& aggregates) {
  std::vector<TGroupSort> order;
  if (TrimSpaces(text).empty()) return order;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    std::string_view item = TrimSpaces(text.substr(from, comma - from));
    // Moved on before the item is examined; the item is a view of `text`, so this does not disturb
    // it.
    from = comma + 1;
    if (item.empty()) throw EAnalysisError("An empty sort field in '" + std::string(text) + "'");
    TGroupSort sort;
    if (!item.empty() && item.front() == '-') {
      sort.Descending = true;
      item = TrimSpaces(item.substr(1));
    }
    bool found = false;
    // Aggregates are tried before keys, so a key column that is itself named "count" gives way to
    // the aggregate of that name. Where an aggregate is listed twice, the first one is taken.
    for (std::size_t a = 0; a < aggregates.size() && !found; ++a) {
      if (SameText(item, AggregateName(aggregates[a]))) {
        sort.Aggregate = true;
        sort.Index = a;
        found = true;
      }
    }
    for (std::size_t k = 0; k < keys.size() && !found; ++k) {
      if (SameText(item, keys[k])) {
        sort.Index = k;
        found = true;
      }
    }
    if (!found) {
      std::string known;
      for (const std::string& key : keys) known += (known.empty() ? "" : ", ") + key;
      for (const TAggregate& a : aggregates)
        known += (known.empty() ? "" : ", ") + AggregateName(a);
      throw EAnalysisError("Cannot sort by '" + std::string(item) +
                           "': it is no group key or aggregate (" + known + ")");
    }
    order.push_back(sort);
  }
  return order;
}

// What a job does with each row, worked out once from its arguments.
struct TGroupJob::TPlan {
  // An aggregate with its names resolved to indices, so that the work done for each row needs no
  // lookup by name.
  struct TStep {
    TAggregateKind Kind;
    std::size_t Column;     // the source column it reads (akCount: none)
    TKeyKind ColumnKind;    // that column's kind
    TFieldType ColumnType;  // and its type
    std::size_t Offset;     // its state's first word in a group's payload
    std::size_t Pairs;      // akDistinct: its table of pairs
    std::size_t Value;      // the index of its column in ValueAt (akCount: none)
  };
  std::vector<TSourceColumn> KeyColumns;
  std::vector<std::size_t> KeyAt;  // the source column of each key
  std::vector<TKeyKind> KeyKinds;
  std::vector<TAggregate> Aggregates;
  std::vector<TStep> Steps;  // one per aggregate
  // The source columns the aggregates read, each once, so that a row's cell
  // is read once however many aggregates take it; and their kinds.
  std::vector<std::size_t> ValueAt;
  std::vector<TKeyKind> ValueKinds;
  // The size of a group's whole state. For count,mean:Salary,distinct:City the steps begin at
  // words 0, 1 and 4, and the payload is 5 words.
  std::size_t PayloadWords = 0;
  std::vector<std::vector<TKeyKind>> PairKinds;  // per distinct:F: the key's kinds, then F's
  TGroupOptions Options;
  // False when the source's text views last only for the call that delivers them; the parts then
  // have to copy what they keep.
  bool TextsKept = true;

  // Whether a min or max step keeps its text in a slot of the part's (the
  // rows do not keep their texts) rather than as a view.
  [[nodiscard]] bool TextInSlot(const TStep& s) const noexcept {
    return !TextsKept && s.ColumnKind == kkText && (s.Kind == akMin || s.Kind == akMax);
  }
};

struct TGroups::TImpl {
  // Shared with the job and its parts, so the result can still be read after the job is gone.
  std::shared_ptr<const TGroupJob::TPlan> Plan;
  std::int64_t Records = 0;
  // There may be several tables after the merge, which is why a row is a TEntryRef, a table and an
  // entry in it, and not a single index.
  std::vector<TKeyTable> Tables;  // merged
  std::vector<TEntryRef> Rows;    // in order
  // Owns the parts' arenas. Keys and min or max states in Tables point into them when the source
  // does not keep its texts, so they have to live as long as the tables.
  std::shared_ptr<TKeptTexts> Kept;
};

namespace {

using TPlan = TGroupJob::TPlan;
using TStep = TPlan::TStep;

// Whether `cell` should replace the min or max `state` holds of a column of
// `kind` (its text given, when in a slot, as `slotText`).
bool Better(const TStep& s, const TKeyCell& cell, const std::uint64_t* state,
            std::string_view slotText, bool inSlot) noexcept {
  // Tested first because the other two words mean nothing until a value has been stored.
  if (state[2] == 0) return true;
  const TKeyCell current =
      inSlot ? TKeyCell{slotText.data(), slotText.size()}
             : TKeyCell{s.ColumnKind == kkText ? reinterpret_cast<const char*>(state[0]) : nullptr,
                        state[1]};
  // A strict comparison: a value equal to the current one does not replace it, so the earlier one
  // stays.
  const int c = CompareCells(s.ColumnKind, cell, current);
  return s.Kind == akMin ? c < 0 : c > 0;
}

// The state built from one run of rows. Add finds the row's group and lets each step update its
// words in that group's payload; Finish then calls SettleSlots where there is an arena, and moves
// the tables out, after which the part is spent. It has no locking of its own.
class TGroupPart final : public TJobPart {
 public:
  explicit TGroupPart(std::shared_ptr<const TPlan> plan)
      : Plan(std::move(plan)),
        Groups(Plan->KeyKinds, Plan->PayloadWords),
        FKey(Plan->KeyKinds.size() + 1),
        FCells(Plan->ValueAt.size()),
        FHas(Plan->ValueAt.size()) {
    // One table per distinct:F, in the order of PairKinds, so that a step's Pairs indexes both.
    // The pairs carry no payload: being in the table is all that counts.
    for (const auto& kinds : Plan->PairKinds) Pairs.emplace_back(kinds, 0);
    if (!Plan->TextsKept) Arena = std::make_unique<TTextArena>();
  }

  void Add(const TRowBatch& rows) override {
    for (std::size_t r = 0; r < rows.Rows; ++r) {
      ++Records;
      const std::string_view* cells = rows.Cells + r * rows.Width;
      MakeKey(Plan->KeyKinds, Plan->KeyAt, cells, FKey.data());
      bool added = false;
      // FKey has one cell more than a group's key. The Groups table was built with the key's kinds
      // alone, so that last cell, perhaps left from an earlier row, plays no part here.
      const std::size_t entry = Groups.FindOrAdd(FKey.data(), Groups.Hash(FKey.data()), added);
      // Only a new entry needs this: it was stored with views of the row, which end with this
      // call, while an existing entry already has its texts in the arena.
      if (added && Arena != nullptr) KeepKeyTexts(Groups, entry, *Arena);
      // Taken after FindOrAdd, since adding a group may move the payloads. It holds good through
      // the steps below, which add to Pairs but not to Groups.
      std::uint64_t* payload = Groups.Payload(entry);
      for (std::size_t v = 0; v < FCells.size(); ++v)
        FHas[v] = HasValue(Plan->ValueKinds[v], cells[Plan->ValueAt[v]], FCells[v]);
      for (const TStep& s : Plan->Steps) Step(s, payload + s.Offset, cells);
    }
  }

  // Turns the min and max texts kept in slots into views of the arena,
  // once the part has all its rows, so that the tables merge as views.
  void SettleSlots() {
    for (const TStep& s : Plan->Steps) {
      if (!Plan->TextInSlot(s)) continue;
      for (std::size_t e = 0; e < Groups.Size(); ++e) {
        std::uint64_t* state = Groups.Payload(e) + s.Offset;
        // A group whose field was null throughout has no slot, and its first word is still 0, so
        // the subtraction below must not be reached.
        if (state[2] == 0) continue;
        const std::string_view kept = Arena->Keep(FSlots[state[0] - 1]);
        state[0] = reinterpret_cast<std::uint64_t>(kept.data());
        state[1] = kept.size();
      }
    }
    // The states now hold pointers instead of slot numbers, so this may run only once for a part,
    // and no row may be added after it.
    FSlots.clear();
  }

  std::shared_ptr<const TPlan> Plan;
  TKeyTable Groups;
  std::vector<TKeyTable> Pairs;
  std::int64_t Records = 0;
  std::unique_ptr<TTextArena> Arena;

 private:
  void Step(const TStep& s, std::uint64_t* state, const std::string_view* cells) {
    if (s.Kind == akCount) {
      ++state[0];
      return;
    }
    // A null cell leaves the state untouched, so count:F, sums, extremes and distinct pairs all
    // pass over it, while a plain count above has already taken the row.
    if (!FHas[s.Value]) return;
    const TKeyCell& cell = FCells[s.Value];
    const std::string_view text = cells[s.Column];
    switch (s.Kind) {
      case akCountValues:
        ++state[0];
        return;
      case akSum:
      case akMean:
        if (s.ColumnKind == kkInteger) {
          // Whole numbers are summed in 128 bits, wide enough for 2^64 values of 64 bits each.
          // Whether the total fits in 64 bits is decided only when it is read, so a sum that
          // passes the limit on the way and comes back is still exact.
          Store(state, Load<TInt128>(state) + WordInteger(cell.Word));
        } else {
          auto sum = Load<TCompensatedSum>(state);
          sum.Add(WordFloat(cell.Word));
          Store(state, sum);
        }
        // The count sits in the third word, beyond the two that the sum takes up. GetAggregate
        // needs it to divide a mean and to tell a sum of 0 from no values at all.
        ++state[2];
        return;
      case akStdDev: {
        auto moments = Load<TMoments>(state);
        moments.Add(s.ColumnKind == kkInteger ? static_cast<double>(WordInteger(cell.Word))
                                              : WordFloat(cell.Word));
        Store(state, moments);
        return;
      }
      case akMin:
      case akMax: {
        const bool inSlot = Plan->TextInSlot(s);
        const std::string_view slot =
            inSlot && state[2] != 0 ? std::string_view(FSlots[state[0] - 1]) : std::string_view{};
        if (!Better(s, cell, state, slot, inSlot)) return;
        if (inSlot) {
          if (state[2] == 0) {
            FSlots.emplace_back(text);
            // Slots are numbered from 1: the first text stored gives 1 and is read back as
            // FSlots[0].
            state[0] = FSlots.size();
          } else {
            // Reuses the group's slot, so a minimum that improves many times costs one string and
            // not a new arena copy each time.
            FSlots[state[0] - 1].assign(text);
          }
        } else {
          state[0] = reinterpret_cast<std::uint64_t>(cell.Text);
          state[1] = cell.Word;
        }
        state[2] = 1;
        return;
      }
      case akDistinct: {
        TKeyTable& pairs = Pairs[s.Pairs];
        const std::size_t k = Plan->KeyKinds.size();
        // The value goes after the group's key, which Add left in place for this row. Several
        // distinct steps overwrite this one cell in turn, each before its own lookup.
        FKey[k] = cell;
        bool added = false;
        const std::size_t entry = pairs.FindOrAdd(FKey.data(), pairs.Hash(FKey.data()), added);
        if (added && Arena != nullptr) KeepKeyTexts(pairs, entry, *Arena);
        return;
      }
      case akCount:
        return;
    }
  }

  std::vector<TKeyCell> FKey;       // the row's key, and room for a distinct value after it
  std::vector<TKeyCell> FCells;     // the row's cells of ValueAt
  std::vector<char> FHas;           // whether each of them has a value
  std::vector<std::string> FSlots;  // min and max texts, when the rows do not keep theirs
};

// Adds the state of a later part's group into the same group's.
void CombineStates(const TPlan& plan, std::uint64_t* into, const std::uint64_t* from) {
  for (const TStep& s : plan.Steps) {
    std::uint64_t* a = into + s.Offset;
    const std::uint64_t* b = from + s.Offset;
    switch (s.Kind) {
      case akCount:
      case akCountValues:
        // Counts simply add up: 3 records in one part and 2 in the next give 5.
        a[0] += b[0];
        break;
      case akSum:
      case akMean:
        if (s.ColumnKind == kkInteger) {
          Store(a, Load<TInt128>(a) + Load<TInt128>(b));
        } else {
          auto sum = Load<TCompensatedSum>(a);
          sum.Merge(Load<TCompensatedSum>(b));
          Store(a, sum);
        }
        a[2] += b[2];
        break;
      case akStdDev: {
        auto moments = Load<TMoments>(a);
        moments.Merge(Load<TMoments>(b));
        Store(a, moments);
        break;
      }
      case akMin:
      case akMax:
        if (b[2] != 0) {
          const TKeyCell cell{
              s.ColumnKind == kkText ? reinterpret_cast<const char*>(b[0]) : nullptr, b[1]};
          // Texts are compared as views here, never as slots, because Finish has settled the slots
          // before it merges. All three words are copied together, so a group without a value
          // takes over the pointer or value, the length and the mark at once.
          if (Better(s, cell, a, {}, false)) std::copy_n(b, 3, a);
        }
        break;
      case akDistinct:
        break;  // counted from the merged pairs
    }
  }
}

}  // namespace

// Resolves every column name and checks the field types, so that a wrong argument is reported
// before a row is read. A later step's offset is the sum of the words of those before it.
TGroupJob::TGroupJob(std::vector<TSourceColumn> columns, const std::vector<std::string>& keys,
                     std::vector<TAggregate> aggregates, TGroupOptions options, bool textsKept) {
  auto plan = std::make_shared<TPlan>();
  if (keys.empty()) throw EAnalysisError("Grouping needs at least one key field");
  for (const std::string& key : keys) {
    const std::size_t c = ColumnNamed(columns, key);
    plan->KeyAt.push_back(c);
    plan->KeyColumns.push_back(columns[c]);
    plan->KeyKinds.push_back(KeyKindOf(columns[c].Type));
  }
  for (const TAggregate& a : aggregates) {
    TStep step{a.Kind, 0, kkText, ftUnknown, plan->PayloadWords, 0, 0};
    if (a.Kind != akCount) {
      step.Column = ColumnNamed(columns, a.Field);
      step.ColumnType = columns[step.Column].Type;
      step.ColumnKind = KeyKindOf(step.ColumnType);
      // Aggregates of one column share an entry: for sum:Qty,mean:Qty both steps get the same
      // Value, and the cell is parsed once a row.
      const auto at = std::find(plan->ValueAt.begin(), plan->ValueAt.end(), step.Column);
      step.Value = static_cast<std::size_t>(at - plan->ValueAt.begin());
      if (at == plan->ValueAt.end()) {
        plan->ValueAt.push_back(step.Column);
        plan->ValueKinds.push_back(step.ColumnKind);
      }
      if ((a.Kind == akSum || a.Kind == akMean || a.Kind == akStdDev) &&
          !IsNumberKind(step.ColumnKind))
        throw EAnalysisError(AggregateName(a) + " needs a number field; '" +
                             columns[step.Column].Name + "' is a " +
                             FieldTypeName(columns[step.Column].Type) + " field");
    }
    if (a.Kind == akDistinct) {
      step.Pairs = plan->PairKinds.size();
      // Copies the key's kinds, which is right only because the loop over the keys has already
      // finished.
      plan->PairKinds.push_back(plan->KeyKinds);
      plan->PairKinds.back().push_back(step.ColumnKind);
    }
    plan->PayloadWords += StateWords(a.Kind);
    plan->Steps.push_back(step);
  }
  plan->Aggregates = std::move(aggregates);
  plan->Options = std::move(options);
  plan->TextsKept = textsKept;
  FPlan = std::move(plan);
}

TGroupJob::~TGroupJob() = default;
TGroupJob::TGroupJob(TGroupJob&&) noexcept = default;

std::unique_ptr<TJobPart> TGroupJob::NewPart() const {
  return std::make_unique<TGroupPart>(FPlan);
}

// Uses up the parts, which have to come from this job's NewPart and be given in the order of their
// rows. The order of the steps matters: settle the slots, merge the groups, count the pairs into
// them, sort by key, and only then apply the order asked for.
TGroups TGroupJob::Finish(TJobParts&& parts) const {
  const TPlan& plan = *FPlan;
  auto impl = std::make_shared<TGroups::TImpl>();
  impl->Plan = FPlan;
  impl->Kept = std::make_shared<TKeptTexts>();
  std::vector<TKeyTable> groups;
  std::vector<std::vector<TKeyTable>> pairs(plan.PairKinds.size());
  for (const auto& part : parts) {
    // The parts arrive as the base type; one of another kind of job makes this cast throw
    // std::bad_cast.
    auto& own = dynamic_cast<TGroupPart&>(*part);
    if (own.Arena != nullptr) own.SettleSlots();
    impl->Records += own.Records;
    groups.push_back(std::move(own.Groups));
    for (std::size_t d = 0; d < pairs.size(); ++d) pairs[d].push_back(std::move(own.Pairs[d]));
    // Moving the owner leaves the arena's memory where it is, so the views in the tables moved
    // above stay valid.
    if (own.Arena != nullptr) impl->Kept->push_back(std::move(own.Arena));
  }
  // Without any part there is still one empty table of the right kinds for the merges below, and
  // the result is simply no rows.
  if (groups.empty()) {
    groups.emplace_back(plan.KeyKinds, plan.PayloadWords);
    for (std::size_t d = 0; d < pairs.size(); ++d) pairs[d].emplace_back(plan.PairKinds[d], 0);
  }
  impl->Tables = MergeTables(
      std::move(groups),
      [&plan](std::uint64_t* into, const std::uint64_t* from) { CombineStates(plan, into, from); });
  // Each distinct pair counts once for its group.
  for (const TStep& s : plan.Steps) {
    // Done after the merge because a pair may occur in several parts. If two parts both saw
    // (Sales, Oslo), adding up their own counts would give 2, where the merged table holds the
    // pair once.
    if (s.Kind != akDistinct) continue;
    const std::vector<TKeyTable> merged =
        MergeTables(std::move(pairs[s.Pairs]), [](std::uint64_t*, const std::uint64_t*) {});
    for (const TKeyTable& table : merged) {
      for (std::size_t e = 0; e < table.Size(); ++e) {
        // A pair's key begins with the cells of its group's key, so it can be looked up among the
        // groups as it stands. The group is there, since Add puts it in before any of its pairs.
        const TEntryRef group = FindEntry(impl->Tables, table.Key(e));
        ++impl->Tables[group.Table].Payload(group.Entry)[s.Offset];
      }
    }
  }
  impl->Rows = AllEntries(impl->Tables);
  const auto& t = impl->Tables;
  auto& rows = impl->Rows;
  // The merged groups have distinct keys, so no two rows tie and the order does not depend on how
  // the rows were split into parts.
  std::sort(rows.begin(), rows.end(), [&](const TEntryRef& a, const TEntryRef& b) {
    return CompareKeys(plan.KeyKinds, t[a.Table].Key(a.Entry), t[b.Table].Key(b.Entry)) < 0;
  });
  if (!plan.Options.Sort.empty()) {
    // Shares `impl` rather than copying it, which lets GetAggregate be used on the rows in key
    // order. The values have to be taken before `rows` is replaced below, as it is the same
    // vector.
    const TGroups unsorted(impl);
    // The aggregates sorted by, worked out once a row.
    std::vector<std::vector<TCellValue>> values(plan.Options.Sort.size());
    for (std::size_t i = 0; i < plan.Options.Sort.size(); ++i) {
      // A sort field that is a key is compared straight from the tables, so its vector stays
      // empty.
      if (!plan.Options.Sort[i].Aggregate) continue;
      values[i].resize(rows.size());
      for (std::size_t r = 0; r < rows.size(); ++r)
        values[i][r] = unsorted.GetAggregate(r, plan.Options.Sort[i].Index);
    }
    std::vector<std::size_t> order(rows.size());
    for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
    // Sorts row numbers, so that `values`, which is indexed by the key order, still matches during
    // the sort. Stability is what leaves rows that are equal in every sort field in key order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      for (std::size_t i = 0; i < plan.Options.Sort.size(); ++i) {
        const TGroupSort& sort = plan.Options.Sort[i];
        const int c = sort.Aggregate
                          ? CompareValues(values[i][a], values[i][b])
                          : CompareCells(plan.KeyKinds[sort.Index],
                                         t[rows[a].Table].Key(rows[a].Entry)[sort.Index],
                                         t[rows[b].Table].Key(rows[b].Entry)[sort.Index]);
        // The first field that differs decides. With "-count,City", groups of 5 and 3 records are
        // settled by the count, and two of 5 go on to City.
        if (c != 0) return sort.Descending ? c > 0 : c < 0;
      }
      return false;
    });
    std::vector<TEntryRef> sorted(rows.size());
    for (std::size_t r = 0; r < order.size(); ++r) sorted[r] = rows[order[r]];
    rows = std::move(sorted);
  }
  return TGroups(impl);
}

const std::vector<TSourceColumn>& TGroups::GetKeyColumns() const noexcept {
  return FImpl->Plan->KeyColumns;
}
const std::vector<TAggregate>& TGroups::GetAggregates() const noexcept {
  return FImpl->Plan->Aggregates;
}
TFieldType TGroups::GetAggregateType(std::size_t aggregate) const noexcept {
  return FImpl->Plan->Steps[aggregate].ColumnType;
}
std::int64_t TGroups::GetRecords() const noexcept {
  return FImpl->Records;
}
std::size_t TGroups::GetRowCount() const noexcept {
  return FImpl->Rows.size();
}

// Reads the cell through the row's reference. A text key is a view, of the arena or of the
// source's cells, so it must not outlive whichever of them holds it.
TCellValue TGroups::GetKey(std::size_t row, std::size_t key) const noexcept {
  const TEntryRef ref = FImpl->Rows[row];
  return ValueOfCell(FImpl->Plan->KeyKinds[key], FImpl->Tables[ref.Table].Key(ref.Entry)[key]);
}

// Turns a group's raw words into a value, undoing the layout that Step and CombineStates write. It
// computes afresh at each call, which is why Finish stores the values it sorts by.
TCellValue TGroups::GetAggregate(std::size_t row, std::size_t aggregate) const noexcept {
  const TEntryRef ref = FImpl->Rows[row];
  const TStep& s = FImpl->Plan->Steps[aggregate];
  const std::uint64_t* state = FImpl->Tables[ref.Table].Payload(ref.Entry) + s.Offset;
  switch (s.Kind) {
    case akCount:
    case akCountValues:
    case akDistinct:
      return TCellValue::OfInteger(static_cast<std::int64_t>(state[0]));
    case akSum:
    case akMean: {
      const auto count = state[2];
      if (count == 0) return {};
      if (s.ColumnKind == kkInteger) {
        const auto sum = Load<TInt128>(state);
        // The mean is taken from the 128-bit sum before the range check below, so a group can have
        // a mean even where its sum is reported as cvOverflow.
        if (s.Kind == akMean) {
          TExactSum exact;
          exact.AddInteger(sum);
          return TCellValue::OfFloat(exact.Quotient(static_cast<std::uint32_t>(count)));
        }
        // A total of 9223372036854775808, one above the largest 64-bit integer, is reported as
        // overflow and not wrapped to a negative number.
        if (sum < std::numeric_limits<std::int64_t>::min() ||
            sum > std::numeric_limits<std::int64_t>::max())
          return {cvOverflow, 0, 0, {}};
        return TCellValue::OfInteger(static_cast<std::int64_t>(sum));
      }
      const double sum = Load<TCompensatedSum>(state).Value();
      return TCellValue::OfFloat(s.Kind == akMean ? sum / static_cast<double>(count) : sum);
    }
    case akStdDev: {
      const auto moments = Load<TMoments>(state);
      // A sample deviation divides by the count less one, so a single value has none. The values 2
      // and 4 give the square root of 2, about 1.414.
      if (moments.Count() < 2) return {};
      return TCellValue::OfFloat(moments.SampleDeviation());
    }
    case akMin:
    case akMax:
      if (state[2] == 0) return {};
      return ValueOfCell(
          s.ColumnKind,
          TKeyCell{s.ColumnKind == kkText ? reinterpret_cast<const char*>(state[0]) : nullptr,
                   state[1]});
  }
  return {};
}

TGroups GroupBy(const TRowSource& source, const std::vector<std::string>& keys,
                const std::vector<TAggregate>& aggregates, const TGroupOptions& options) {
  // Built before any reading, so errors in the arguments come first. The source's KeepsTexts
  // answer settles whether the parts copy texts; when it is true, the result holds views of the
  // source's cells and the source has to outlive it.
  const TGroupJob job(source.GetColumns(), keys, aggregates, options, source.KeepsTexts());
  return RunJob(source, job);
}
