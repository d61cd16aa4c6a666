// Where a filter text failed to compile.
//
// The parser raises its errors with the messages of the filter compiler
// (host/db/Dbconsts.h), the dataset's own for an unknown field name, and
// the run time's for a constant that does not convert. Each leaves the
// parser as one of the classes below, which keep the class a caller
// catches (EDatabaseError, EConvertError, EVariantError) and add the place
// in the text where the parse stopped: the token it could not take, or the
// name, constant or operator that the check refused. A host shows it with a
// caret (and FilterHint.h finds a hint for it):
//
//   try { TFakeExprParser parser(table, text, options); }
//   catch (const Exception& e) {
//     if (const TFilterErrorPlace* place = FilterErrorPlace(e)) ... place->Position ...
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "host/db/DBErrors.h"
#include "host/rtl/Exceptions.h"

// What the parser could not take.
enum TFilterFault : std::uint8_t {
  ffSyntax,        // a token the grammar has no place for (or a byte that begins none)
  ffUnknownField,  // a name that is no field of the dataset
  ffCheck,         // a part the checks refuse (a field alone, NULL with '<', ...)
  ffConstant,      // a constant that does not convert to its field's type
};

struct TFilterErrorPlace {
  std::size_t Position = 0;  // byte offset in the filter text; its length at the end
  std::size_t Length = 0;    // bytes of the token there; 0 at the end of the text
  std::string Token;         // those bytes, as written
  TFilterFault Fault = ffSyntax;
};

// The part of a filter error beyond its class and message.
class TFilterErrorPlaceHolder {
 public:
  explicit TFilterErrorPlaceHolder(TFilterErrorPlace place) : FPlace(std::move(place)) {}
  [[nodiscard]] const TFilterErrorPlace& GetPlace() const noexcept { return FPlace; }

 protected:
  ~TFilterErrorPlaceHolder() = default;

 private:
  TFilterErrorPlace FPlace;
};

// A syntax or check error of a filter text (the compiler's messages, and the
// dataset's field-not-found error, word for word).
class EFilterError : public EDatabaseError, public TFilterErrorPlaceHolder {
 public:
  EFilterError(const std::string& message, TFilterErrorPlace place)
      : EDatabaseError(message), TFilterErrorPlaceHolder(std::move(place)) {}
  ~EFilterError() override;
};

// A constant of a filter that does not convert to its field's type.
class EFilterConvertError : public EConvertError, public TFilterErrorPlaceHolder {
 public:
  EFilterConvertError(const std::string& message, TFilterErrorPlace place)
      : EConvertError(message), TFilterErrorPlaceHolder(std::move(place)) {}
  ~EFilterConvertError() override;
};
class EFilterVariantError : public EVariantError, public TFilterErrorPlaceHolder {
 public:
  EFilterVariantError(const std::string& message, TFilterErrorPlace place)
      : EVariantError(message), TFilterErrorPlaceHolder(std::move(place)) {}
  ~EFilterVariantError() override;
};

// A filter whose blob the layout cannot hold (SExprNoBlobForm): the filter
// itself is sound, so the parser keeps it and only goes without a blob.
class EFilterBlobError : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
  ~EFilterBlobError() override;
};

// The place of a filter error; nil for any other exception.
[[nodiscard]] const TFilterErrorPlace* FilterErrorPlace(const std::exception& e) noexcept;

// Raises the exception in flight again as its filter error at `place`:
// EDatabaseError as EFilterError, EConvertError as EFilterConvertError,
// EVariantError as EFilterVariantError; one that already has a place, or is
// of any other class, goes on as it is. REQUIRES: called in a catch block.
[[noreturn]] void RaiseWithPlace(TFilterErrorPlace place);
