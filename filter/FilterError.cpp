// Filter errors with their place in the text.
#include "filter/FilterError.h"

// Gives database, conversion and variant errors a place in the filter text, and reads that place
// back from a caught exception.
EFilterError::~EFilterError() = default;
EFilterConvertError::~EFilterConvertError() = default;
EFilterVariantError::~EFilterVariantError() = default;
EFilterBlobError::~EFilterBlobError() = default;

const TFilterErrorPlace* FilterErrorPlace(const std::exception& e) noexcept {
  const auto* holder = dynamic_cast<const TFilterErrorPlaceHolder*>(&e);
  return holder != nullptr ? &holder->GetPlace() : nullptr;
}

// Call only while an exception is being handled: the bare throw below ends the program otherwise.
// Types not caught here pass through unchanged.
void RaiseWithPlace(TFilterErrorPlace place) {
  try {
    throw;
  } catch (const TFilterErrorPlaceHolder&) {
    // Tested first, so an error that already has a place keeps it.
    throw;
  } catch (const EDatabaseError& e) {
    throw EFilterError(e.GetMessage(), std::move(place));
  } catch (const EConvertError& e) {
    throw EFilterConvertError(e.GetMessage(), std::move(place));
  } catch (const EVariantError& e) {
    throw EFilterVariantError(e.GetMessage(), std::move(place));
  }
}
