// RapidJSON's assertion hook, the same in every unit that includes RapidJSON: a broken
// parser invariant (malformed input reaching an internal check) raises EJsonParserFault
// instead of aborting the process.
//
// Targets that use RapidJSON link velmoran_rapidjson, whose compile definition sets
// RAPIDJSON_ASSERT(x) to VELMORAN_RAPIDJSON_ASSERT(x); include this header before any
// RapidJSON header (a unit that forgets it does not compile).
#pragma once

#include "platform/exception.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EJsonParserFault, Exception);  // "JSON parser fault"

[[noreturn]] inline void RaiseJsonParserFault() { throw EJsonParserFault("JSON parser fault"); }

}  // namespace velmoran

#define VELMORAN_RAPIDJSON_ASSERT(x) ((x) ? static_cast<void>(0) : ::velmoran::RaiseJsonParserFault())
