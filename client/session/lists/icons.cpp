/*
 * Turns icon rows into typed records and finds them by ID, name or index. A look-up opens the
 * list, then either asks the base list by ID or walks the rows in list order. Image data passes
 * through IconData on its way out, so a caller and SaveToStream get the same converted value.
 */
#include "client/session/lists/icons.h"

#include "client/records/classes/data_classes.h"

#include "common/model/class_fields.h"
#include "platform/ascii_text.h"
#include "common/base/var_utils.h"

namespace velmoran {

TIcon::TIcon(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(session, dataClass, records) {}

RefPtr<TRecord> TIcon::CreateRecord() {
  return RefPtr<TRecord>(New<TIcon>(RecordSession(), AsDataClassInterface(DataClass()), nullptr));
}

std::string TIcon::Name() { return V2Str(GetValueByName("NAME")); }
std::string TIcon::Format() { return V2Str(GetValueByName("EXT")); }
void TIcon::SetFormat(const std::string& ext) {
  // A data class without an EXT field gives a negative index, and the call then does nothing.
  const int32_t index = __Fields()->IndexOfName("EXT");
  if (index >= 0) InternalSetValueByIndex(index, Variant(ext), false);
}
Variant TIcon::IconData() {
  Variant data = GetValueByName("DATA");
  // Only the local value is converted; nothing is written back to the record, so a DATA that holds
  // text is converted again at each call.
  if (data.IsString())
    if (TClassField* field = __Fields()->ByName("DATA")) EnsureValueType(data, field->GetDataType(), false);
  return data;
}

void TIcon::SaveToStream(TStream* stream) { TVarUtils::VariantToStream(IconData(), stream); }

TIcons::TIcons(TRecordSession* session) : TIcons(session, RequireSessionDataClass(session, kIconClass, "TIcons")) {}

TIcons::TIcons(TRecordSession* session, IDataClass* dataClass) : TDataRecords(session, dataClass, false) {}

RefPtr<TRecord> TIcons::CreateRecord() {
  return RefPtr<TRecord>(New<TIcon>(RecordSession(), AsDataClassInterface(DataClass()), this));
}

RefPtr<TRecords> TIcons::CreateRecords() {
  return RefPtr<TRecords>(New<TIcons>(RecordSession(), AsDataClassInterface(DataClass())));
}

TIcon* TIcons::GetByIconID(const std::string& id) {
  Open();
  return dynamic_cast<TIcon*>(GetByID(Variant(id)));
}

RefPtr<IIcon> TIcons::GetByName(const std::string& name) {
  Open();
  // The first match ends the scan, so of "Open" and "OPEN" the earlier row wins.
  for (int32_t i = 0; i < Count(); ++i)
    if (TIcon* icon = Get(i); icon && AsciiSameText(icon->Name(), name)) return RefPtr<IIcon>(icon);
  return nullptr;
}

TIcon* TIcons::GetByIconIndex(int32_t index) {
  Open();
  // Icons start at index -1, so asking for -1 answers the first icon that has not been given one.
  for (int32_t i = 0; i < Count(); ++i)
    if (TIcon* icon = Get(i); icon && icon->IconIndex() == index) return icon;
  return nullptr;
}

std::vector<std::string> TIcons::Names() {
  Open();
  std::vector<std::string> names;
  for (int32_t i = 0; i < Count(); ++i)
    if (TIcon* icon = Get(i)) names.push_back(icon->Name());
  return names;
}

}  // namespace velmoran
