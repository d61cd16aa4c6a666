// Format's "%s" substitution and IntToStr.
#include "host/rtl/Format.h"

#include <charconv>

std::string Format(std::string_view fmt, std::initializer_list<std::string_view> args) {
  std::string out;
  // Upper bound on the result, as each argument is used at most once, so the appends never
  // reallocate.
  std::size_t total = fmt.size();
  for (std::string_view a : args) total += a.size();
  out.reserve(total);

  auto next = args.begin();
  std::size_t i = 0;
  while (i < fmt.size()) {
    const char c = fmt[i];
    if (c == '%' && i + 1 < fmt.size()) {
      const char conversion = fmt[i + 1];
      if (conversion == 's') {
        // Inserted text is not scanned again, so a "%s" inside an argument stays literal.
        if (next != args.end()) out.append(*next++);
        i += 2;
        continue;
      }
      if (conversion == '%') {
        out.push_back('%');
        i += 2;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string IntToStr(long long value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars cannot run
  // out of room.
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}
