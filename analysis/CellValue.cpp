// The plain texts of result values.
#include "analysis/CellValue.h"

#include <cmath>

#include "host/rtl/ValueText.h"

TCellValue TCellValue::OfFloat(double value) noexcept {
  if (!std::isfinite(value)) return {ckOverflow, 0, 0, {}};
  return {ckFloat, 0, value == 0 ? 0.0 : value, {}};  // -0 is written as 0
}

void AppendCellText(const TCellValue& value, std::string& out) {
  char text[kValueTextMax];
  std::size_t n = 0;
  switch (value.Kind) {
    case ckNull:
    case ckOverflow:
      return;
    case ckText:
      out.append(value.Text);
      return;
    case ckInteger:
      n = WriteIntText(value.Int, text);
      break;
    case ckFloat:
      n = WriteFloatText(value.Float, text);
      break;
    case ckBoolean:
      n = WriteBoolText(value.Int != 0, text);
      break;
    case ckDate:
      n = WriteDateText(static_cast<std::int32_t>(value.Int), text);
      break;
    case ckDateTime: {
      const TTimeStamp stamp{static_cast<std::int32_t>(value.Int % MSecsPerDay),
                             static_cast<std::int32_t>(value.Int / MSecsPerDay)};
      n = WriteDateTimeText(stamp, text);
      break;
    }
  }
  out.append(text, n);
}

std::string CellText(const TCellValue& value) {
  std::string out;
  AppendCellText(value, out);
  return out;
}
