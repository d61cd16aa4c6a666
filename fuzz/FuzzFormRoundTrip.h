// The round-trip property the form fuzz targets share: what a form that was
// read writes reads back, and writes again as the same text.
#pragma once

#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "host/classes/Component.h"
#include "host/classes/Filer.h"

inline void CheckRoundTrip(const TComponent& root) {
  const std::string first = WriteFormText(root);
  std::unique_ptr<TComponent> again = ReadFormText(first);
  LST_FUZZ_CHECK(again != nullptr, "a written form reads back");
  LST_FUZZ_CHECK(WriteFormText(*again) == first, "a written form reads back the same");
}
