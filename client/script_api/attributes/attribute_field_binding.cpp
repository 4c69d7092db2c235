/*
 * Copies a script field's settings into a TAttributeFieldBinding through a callback, which takes
 * part only after InstallAttributeFieldBinder has run.
 */
#include "client/script_api/attributes/attribute_field_binding.h"

#include "client/application/ui/attributes/ui_attribute.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/records/class_field_js.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

// False means that the value is no field object, and the binding is then left untouched.
bool BindField(const Variant& value, TAttributeFieldBinding& binding) {
  auto* fieldJS = TTypeHelper::VariantAsObject<TClassFieldJS>(value);
  if (!fieldJS) return false;
  // Reset first, so that a reused binding keeps nothing from an earlier field.
  binding = TAttributeFieldBinding();
  binding.name = fieldJS->Name();
  // Without a native field only the name is bound, and the result is still true.
  if (TClassField* field = fieldJS->Field()) {
    binding.hasField = true;
    binding.label = field->GetLabel();
    binding.defaultValue = field->GetDefaultValue();
    binding.displayWidth = field->GetDisplayWidth();
    binding.displayHeight = field->GetDisplayHeight();
    binding.formatDisplay = field->GetFormatDisplay();
    binding.formatEdit = field->GetFormatEdit();
    binding.dataType = field->GetDataType();
    binding.size = field->GetSize();
  }
  return true;
}

}  // namespace

void InstallAttributeFieldBinder() noexcept { SetAttributeFieldBinder(&BindField); }

}  // namespace velmoran
