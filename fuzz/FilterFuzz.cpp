// Fuzz target of the filter compiler: parses the input as filter text
// against a dataset with fields of every type, checks the shape of the tree
// and that its blob decodes without damage and comes out the same twice, and
// decodes the raw input as a blob.
//
// Input: byte 0 chooses the filter options (bits 0-1) and the code page
// (bits 2-3: 1252, 932, 1251, 936); the rest is the filter text.
// Allowed to escape the parser: EDatabaseError (syntax and check errors),
// EConvertError and EVariantError (constants that do not convert).
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFieldDataSet.h"
#include "filter/FkDBComm.h"
#include "host/db/DBErrors.h"
#include "host/rtl/Exceptions.h"
#include "host/rtl/Locale.h"

namespace {

// Every node reachable once; leaves carry no operator and no operands; an
// operator has its operands (NOT exactly one).
void CheckTree(const TExprNode* root) {
  LST_FUZZ_CHECK(root != nullptr, "a parsed filter has a tree");
  std::unordered_set<const TExprNode*> seen;
  std::vector<const TExprNode*> stack{root};
  while (!stack.empty()) {
    const TExprNode* node = stack.back();
    stack.pop_back();
    LST_FUZZ_CHECK(seen.insert(node).second, "no node is reached twice");
    LST_FUZZ_CHECK(!node->Partial, "the parser never sets Partial");
    if (node->Kind != nkOperator) {
      LST_FUZZ_CHECK(node->Kind == nkField || node->Kind == nkConst, "known node kind");
      LST_FUZZ_CHECK(node->Op == opNone && node->Left == nullptr && node->Right == nullptr,
                     "a leaf has no operator and no operands");
      continue;
    }
    LST_FUZZ_CHECK(node->Left != nullptr, "an operator has its first operand");
    LST_FUZZ_CHECK((node->Op == opNot) == (node->Right == nullptr), "NOT alone has one operand");
    stack.push_back(node->Left);
    if (node->Right != nullptr) stack.push_back(node->Right);
  }
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The listing of a blob the compiler made reports no damage. Quoted texts
// (names, string constants) may hold anything, so each line is looked at only
// up to its first quote; a missing terminating zero is said after the text.
void CheckBlobListing(const std::string& listing) {
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(start, end - start);
    const std::string head = line.substr(0, line.find('\''));
    LST_FUZZ_CHECK(head.find("! ") == std::string::npos, "a compiled blob decodes cleanly");
    LST_FUZZ_CHECK(head.find("does not fit") == std::string::npos, "constants fit their data type");
    LST_FUZZ_CHECK(!EndsWith(line, "(no terminating zero)"), "texts end with a zero byte");
    start = end + 1;
  }
}

std::vector<std::uint8_t> BlobOf(const TFakeExprParser& parser) {
  const std::uint8_t* blob = parser.GetFilterBlob();
  const std::int32_t size = parser.GetFilterBlobSize();
  LST_FUZZ_CHECK(blob != nullptr && size > 0, "a parsed filter has a blob");
  return {blob, blob + size};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Whatever the text, a raw blob listing never reads outside the bytes.
  (void)ExplainBlob(data, size);
  if (size == 0) return 0;

  static const int kCodePages[] = {1252, 932, 1251, 936};
  const auto options = static_cast<TFilterOptions>(data[0] & 3);
  TCodePageScope codePage(kCodePages[(data[0] >> 2) & 3]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  TFuzzFieldDataSet dataSet;
  std::vector<std::uint8_t> first;
  try {
    TFakeExprParser parser(&dataSet, text, options);
    CheckTree(parser.GetNodes());
    (void)ExplainTree(parser.GetNodes());
    first = BlobOf(parser);
    if (first.size() <= 0xFFFF) CheckBlobListing(ExplainBlob(first.data(), first.size()));
  } catch (const EDatabaseError&) {
    return 0;
  } catch (const EConvertError&) {
    return 0;
  } catch (const EVariantError&) {
    return 0;
  }
  // The blob depends on the text alone: no byte is left unwritten.
  TFakeExprParser again(&dataSet, text, options);
  LST_FUZZ_CHECK(BlobOf(again) == first, "the same text compiles to the same blob");
  return 0;
}
