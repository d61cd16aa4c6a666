// Field values in their binary layout to and from their plain texts (see
// FieldText.h).
#include "host/db/FieldText.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/rtl/DatePattern.h"
#include "host/rtl/DateTime.h"

namespace {

// Copies the bytes of value to data, which is untyped and may be unaligned for T, hence memcpy and
// not a cast pointer. The argument's type sets the width written, so callers must pass exactly the
// field's stored type.
template <class T>
void Put(void* data, T value) noexcept {
  std::memcpy(data, &value, sizeof value);
}
template <class T>
T Get(const void* data) noexcept {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

}  // namespace

// These types must match the cases of ReadPlainFieldText and WritePlainFieldText, which answer
// false for a type they do not list.
bool HasPlainFieldText(TFieldType type) noexcept {
  switch (type) {
    case ftInteger:
    case ftFloat:
    case ftBoolean:
    case ftDate:
    case ftDateTime:
#if LST_HOST_VERSION >= 4
    case ftLargeint:
#endif
      return true;
    default:
      return false;
  }
}

bool ReadPlainFieldText(TFieldType type, std::string_view text, void* data) noexcept {
  switch (type) {
    case ftInteger: {
      std::int32_t v = 0;
      // Parsing goes into a local first, so a failed read leaves data as it was; the other cases
      // do the same.
      if (!ReadIntText(text, v)) return false;
      Put(data, v);
      return true;
    }
#if LST_HOST_VERSION >= 4
    case ftLargeint: {
      std::int64_t v = 0;
      if (!ReadInt64Text(text, v)) return false;
      Put(data, v);
      return true;
    }
#endif
    case ftFloat: {
      double v = 0;
      if (!ReadFloatText(text, v)) return false;
      Put(data, v);
      return true;
    }
    case ftBoolean: {
      bool v = false;
      if (!ReadBoolText(text, v)) return false;
      // The cast keeps the write at the two bytes of a Boolean field; a plain int would make Put
      // write four.
      Put(data, static_cast<std::uint16_t>(v ? 1 : 0));
      return true;
    }
    case ftDate: {
      std::int32_t day = 0;
      if (!ReadDateText(text, day)) return false;
      Put(data, day);
      return true;
    }
    case ftDateTime: {
      TTimeStamp stamp{};
      if (!ReadDateTimeText(text, stamp)) return false;
      Put(data, TimeStampToMSecs(stamp));
      return true;
    }
    default:
      return false;
  }
}

namespace {

// A date-time field's value (milliseconds since 0001-01-01 minus a day) as
// a time stamp; false for one outside 0001-01-01 .. 9999-12-31.
bool StampOfMSecs(double ms, TTimeStamp& stamp) noexcept {
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  // The check also keeps the conversion to an integer below in range.
  if (!(ms >= MSecsPerDay && ms < (kMaxStampDate + 1.0) * MSecsPerDay)) return false;
  // Whole milliseconds count.
  const auto all = static_cast<std::int64_t>(std::floor(ms));
  // The remainder is the time and the quotient the day number: 172,801,500 ms gives day 2 and
  // 1,500 ms after midnight.
  stamp = TTimeStamp{static_cast<std::int32_t>(all % MSecsPerDay),
                     static_cast<std::int32_t>(all / MSecsPerDay)};
  return true;
}

}  // namespace

// A false return leaves n unchanged, so callers may use n only after true.
bool WritePlainFieldText(TFieldType type, const void* data, char* out, std::size_t& n) noexcept {
  switch (type) {
    case ftInteger:
      n = WriteIntText(Get<std::int32_t>(data), out);
      return true;
#if LST_HOST_VERSION >= 4
    case ftLargeint:
      n = WriteIntText(Get<std::int64_t>(data), out);
      return true;
#endif
    case ftFloat: {
      const double v = Get<double>(data);
      if (!std::isfinite(v)) return false;
      n = WriteFloatText(v, out);
      return true;
    }
    case ftBoolean:
      // Any nonzero value counts as true, so a stored 2 comes back as 1 once its text is read
      // again.
      n = WriteBoolText(Get<std::uint16_t>(data) != 0, out);
      return true;
    case ftDate: {
      const auto day = Get<std::int32_t>(data);
      if (day < 1 || day > kMaxStampDate) return false;
      n = WriteDateText(day, out);
      return true;
    }
    case ftDateTime: {
      TTimeStamp stamp{};
      if (!StampOfMSecs(Get<double>(data), stamp)) return false;
      n = WriteDateTimeText(stamp, out);
      return true;
    }
    default:
      return false;
  }
}

bool ReadPatternFieldText(TFieldType type, const TDatePattern& pattern, std::string_view text,
                          void* data) noexcept {
  if (type != ftDate && type != ftDateTime) return ReadPlainFieldText(type, text, data);
  TTimeStamp stamp{};
  if (!pattern.Read(text, stamp)) return false;
  if (type == ftDate) {
    // A Date field keeps only the day; a time read by the pattern is dropped.
    Put(data, stamp.Date);
  } else {
    Put(data, TimeStampToMSecs(stamp));
  }
  return true;
}

bool WritePatternFieldText(TFieldType type, const TDatePattern& pattern, const void* data,
                           char* out, std::size_t& n) noexcept {
  // Time stays zero for a Date field, so the pattern is given midnight.
  TTimeStamp stamp{};
  if (type == ftDate) {
    stamp.Date = Get<std::int32_t>(data);
    if (stamp.Date < 1 || stamp.Date > kMaxStampDate) return false;
  } else if (type == ftDateTime) {
    if (!StampOfMSecs(Get<double>(data), stamp)) return false;
  } else {
    return WritePlainFieldText(type, data, out, n);
  }
  n = pattern.Write(stamp, out);
  // An empty result means the pattern could not write the value; n is then 0, not its earlier
  // value.
  return n > 0;
}
