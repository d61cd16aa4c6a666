// The screen interface (see TextScreen.h): its out-of-line destructor.
#include "host/ui/TextScreen.h"

TTextScreen::~TTextScreen() = default;
