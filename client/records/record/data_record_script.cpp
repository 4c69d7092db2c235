// What a data record's script object offers the program: its editor and the attributes
// layout of its class. The script decides what editing means; a program without a display
// only hands the call over.
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"

namespace velmoran {

void TDataRecord::ShowEditor(TSuccessCallback<bool> on_success_, TErrorCallback on_error_) {
  Tv8ObjectHelper::Call<bool>(this, "edit", std::move(on_success_), std::move(on_error_));
}

Variant TDataRecord::AttributesLayout() { return fDataClass ? fDataClass->AttributesLayout() : Variant(); }

}  // namespace velmoran
