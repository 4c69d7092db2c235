/*
 * Answers every call by throwing an exception, so no promise is ever returned.
 */
#include "client/script_api/open_ai.h"

#include "client/binding/script_handles.h"
#include "platform/exception.h"

namespace velmoran {

RefPtr<Tv8Promise> OpenAI(Tv8Context*, const std::string&, const Variant&) {
  throw Exception("Velmoran.openAI is not available yet.");
}

}  // namespace velmoran
