// Reading records out of an open dataset as rows of text, through the
// framework's public operations only (First, Next, fields' AsString).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/db/DataSet.h"
#include "tools/lstore/TextOut.h"

// The fields named (in that order; all fields when `names` is empty).
// Raises the framework's EDatabaseError for an unknown name.
[[nodiscard]] std::vector<TField*> SelectFields(TDataSet& dataSet,
                                                const std::vector<std::string>& names);
// The current record's values of `fields`.
[[nodiscard]] std::vector<std::string> CurrentValues(const std::vector<TField*>& fields);
// Every record in view from the first (at most `limit`), leaving the dataset
// after the last one read.
[[nodiscard]] TTableText ReadRecords(TDataSet& dataSet, const std::vector<TField*>& fields,
                                     std::optional<int> limit = std::nullopt);
