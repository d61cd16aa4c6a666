// The filter expression compiler: expression nodes and their owner
// (ExprNodes.h), the tokenizer (FilterLexer.h), the parser (FilterParser.h),
// the filter blob layout (FilterBlob.h), the typed values of constants
// (FilterConst.h) and the listings for hosts
// (FilterExplain.h). Include this header to use the compiler.
#pragma once

#include "filter/ExprNodes.h"
#include "filter/FilterBlob.h"
#include "filter/FilterConst.h"
#include "filter/FilterError.h"
#include "filter/FilterExplain.h"
#include "filter/FilterHint.h"
#include "filter/FilterLanguage.h"
#include "filter/FilterLexer.h"
#include "filter/FilterLimits.h"
#include "filter/FilterParser.h"
#include "filter/TextPattern.h"
