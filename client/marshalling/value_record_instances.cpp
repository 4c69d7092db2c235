// The value records of the common value types, made once for every user of value_record.h.
#include "client/marshalling/value_record.h"

namespace velmoran {

template struct TArg<bool>;
template struct TArg<int32_t>;
template struct TArg<int64_t>;
template struct TArg<double>;
template struct TArg<std::string>;
template struct TArg<Variant>;
template struct TArg<std::vector<Variant>>;
template struct TArg<RefPtr<Void>>;
template struct TArg<RefPtr<Tv8Object>>;
template struct TArg<RefPtr<Tv8JsObject>>;
template struct TArg<RefPtr<Tv8Callable>>;
template struct TArg<RefPtr<Tv8Function>>;
template struct TArg<RefPtr<Tv8Promise>>;
template struct TArg<RefPtr<TV8Array>>;

}  // namespace velmoran
