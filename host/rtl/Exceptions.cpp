// Out of line so that the vtables of the exception classes live in the library.
#include "host/rtl/Exceptions.h"
