// Teaches the attribute dictionary reader the data-class field script objects (`__field`):
// an attribute named by one takes the field's name, label, default value, display sizes,
// data type and formats.
#pragma once

namespace velmoran {

void InstallAttributeFieldBinder() noexcept;

}  // namespace velmoran
