// The plain texts of result values.
#include "analysis/CellValue.h"

#include <cmath>

#include "host/rtl/ValueText.h"

// Turns result values into plain text. OfFloat lets only finite doubles become cvFloat;
// AppendCellValueText picks a writer by Kind, fills a stack buffer and appends the n characters
// written, and CellValueText wraps it for a fresh string.
TCellValue TCellValue::OfFloat(double value) noexcept {
  if (!std::isfinite(value)) return {cvOverflow, 0, 0, {}};
  return {cvFloat, 0, value == 0 ? 0.0 : value, {}};  // -0 is written as 0
}

void AppendCellValueText(const TCellValue& value, std::string& out) {
  char text[kValueTextMax];
  std::size_t n = 0;
  switch (value.Kind) {
    case cvNull:
    case cvOverflow:
      return;
    case cvText:
      out.append(value.Text);
      return;
    case cvInteger:
      n = WriteIntText(value.Int, text);
      break;
    case cvFloat:
      n = WriteFloatText(value.Float, text);
      break;
    case cvBoolean:
      n = WriteBoolText(value.Int != 0, text);
      break;
    case cvDate:
      n = WriteDateText(static_cast<std::int32_t>(value.Int), text);
      break;
    case cvDateTime: {
      // Int splits into time of day, then day number: at 86,400,000 ms a day, 86,400,500 gives 500
      // ms on day 1.
      const TTimeStamp stamp{static_cast<std::int32_t>(value.Int % MSecsPerDay),
                             static_cast<std::int32_t>(value.Int / MSecsPerDay)};
      n = WriteDateTimeText(stamp, text);
      break;
    }
  }
  out.append(text, n);
}

std::string CellValueText(const TCellValue& value) {
  std::string out;
  AppendCellValueText(value, out);
  return out;
}
