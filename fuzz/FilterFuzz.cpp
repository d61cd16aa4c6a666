// Fuzz target of the filter compiler: parses the input as filter text
// against a dataset with fields of every type, checks the shape of the tree
// and that its blob decodes without damage and comes out the same twice, and
// decodes the raw input as a blob.
//
// Input: byte 0 chooses the filter options (bits 0-1), the code page
// (bits 2-3: 1252, 932, 1251, 936) and the language (bit 4: extended); the
// rest is the filter text. In the extended language every LIKE pattern the
// tree holds is also matched against the text itself.
// Allowed to escape the parser: EDatabaseError (syntax and check errors),
// EConvertError and EVariantError (constants that do not convert), each
// with its place inside the text, for which a hint is then looked up.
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
// operator has its operands (NOT exactly one; LIKE a field and a constant;
// IN a field and a chain of list elements, each holding a constant).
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
    const TExprNode* right = node->Right;
    switch (node->Op) {
      case opNot:
        LST_FUZZ_CHECK(right == nullptr, "NOT has one operand");
        break;
      case opLike:
        LST_FUZZ_CHECK(node->Left->Kind == nkField && right != nullptr && right->Kind == nkConst,
                       "LIKE compares a field with a constant");
        LST_FUZZ_CHECK(VarIsEmpty(node->Value) || VarToStr(node->Value).size() == 1,
                       "an escape is one character");
        break;
      case opIn:
        LST_FUZZ_CHECK(node->Left->Kind == nkField && right != nullptr && right->Op == opListElem,
                       "IN has a field and a list");
        break;
      case opListElem:
        LST_FUZZ_CHECK(node->Left->Kind == nkConst, "a list holds constants");
        LST_FUZZ_CHECK(right == nullptr || right->Op == opListElem, "a list goes on as a list");
        break;
      default:
        LST_FUZZ_CHECK(right != nullptr, "an operator has its second operand");
        break;
    }
    stack.push_back(node->Left);
    if (right != nullptr) stack.push_back(right);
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
  if (!parser.GetBlobError().empty()) {
    LST_FUZZ_CHECK(blob == nullptr && size == 0, "a filter without a blob has none");
    LST_FUZZ_CHECK(parser.GetLanguage() == flExtended, "only an extended filter lacks a blob");
    return {};
  }
  LST_FUZZ_CHECK(blob != nullptr && size > 0, "a parsed filter has a blob");
  return {blob, blob + size};
}

// Every LIKE pattern of the tree, matched against `text`.
void MatchPatterns(const TExprNode* root, const std::string& text) {
  std::vector<const TExprNode*> stack{root};
  while (!stack.empty()) {
    const TExprNode* node = stack.back();
    stack.pop_back();
    if (node->Kind != nkOperator) continue;
    if (node->Op == opLike) {
      const std::string escape = VarToStr(node->Value);
      const int c =
          escape.empty() ? TTextPattern::kNoEscape : static_cast<unsigned char>(escape[0]);
      const std::string pattern = VarToStr(node->Right->Value);
      const TTextPattern p = TTextPattern::Like(pattern, c);
      (void)p.Matches(text);
      (void)p.Matches(pattern);
      (void)p.PlainLike();
    }
    stack.push_back(node->Left);
    if (node->Right != nullptr) stack.push_back(node->Right);
  }
}

// An error's place lies in the text; a hint is found for it without harm.
void CheckPlace(const std::exception& e, const std::string& text, TFilterLanguage language) {
  const TFilterErrorPlace* place = FilterErrorPlace(e);
  LST_FUZZ_CHECK(place != nullptr, "a filter error has its place");
  LST_FUZZ_CHECK(place->Position <= text.size() && place->Length <= text.size() - place->Position,
                 "the place lies in the text");
  LST_FUZZ_CHECK(text.compare(place->Position, place->Length, place->Token) == 0,
                 "the token is the text at the place");
  static const std::vector<std::string> kNames = {"Name", "A", "First Name", "Flag", "Int"};
  (void)FilterHint(text, *place, kNames, language);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Whatever the text, a raw blob listing never reads outside the bytes.
  (void)ExplainBlob(data, size);
  if (size == 0) return 0;

  static const int kCodePages[] = {1252, 932, 1251, 936};
  const auto options = static_cast<TFilterOptions>(data[0] & 3);
  TCodePageScope codePage(kCodePages[(data[0] >> 2) & 3]);
  const TFilterLanguage language = (data[0] & 0x10) != 0 ? flExtended : flClassic;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  // The text as the parser reads it: up to its first zero byte.
  const std::string read = text.substr(0, text.find('\0'));

  TFuzzFieldDataSet dataSet;
  std::vector<std::uint8_t> first;
  try {
    TFakeExprParser parser(&dataSet, text, options, language);
    CheckTree(parser.GetNodes());
    (void)ExplainTree(parser.GetNodes());
    MatchPatterns(parser.GetNodes(), read);
    first = BlobOf(parser);
    if (!first.empty() && first.size() <= 0xFFFF)
      CheckBlobListing(ExplainBlob(first.data(), first.size()));
  } catch (const EDatabaseError& e) {
    CheckPlace(e, read, language);
    return 0;
  } catch (const EConvertError& e) {
    CheckPlace(e, read, language);
    return 0;
  } catch (const EVariantError& e) {
    CheckPlace(e, read, language);
    return 0;
  }
  // The blob depends on the text alone: no byte is left unwritten.
  TFakeExprParser again(&dataSet, text, options, language);
  LST_FUZZ_CHECK(BlobOf(again) == first, "the same text compiles to the same blob");
  return 0;
}
