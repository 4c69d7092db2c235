/*
 * Default answers for optional session requests: each returns null, so callers must test the
 * result. The bodies stand here because the header only forward-declares the returned classes,
 * which RefPtr may need complete.
 */
#include "client/records/contracts/record_session.h"

#include "client/records/contracts/object_localization.h"
#include "common/model/data_interface.h"
#include "common/model/generator_interface.h"
#include "common/model/icon_interface.h"
#include "common/model/records.h"

namespace velmoran {

RefPtr<IGenerator> TRecordSession::GetGeneratorByName(const std::string& name) { return nullptr; }

RefPtr<IObjectLocalization> TRecordSession::GetObjectLocalization(const std::string& object) { return nullptr; }

RefPtr<IIconList> TRecordSession::GetIcons() { return nullptr; }

RefPtr<TRecords> TRecordSession::NewRemarks(TDataRecord* record) { return nullptr; }

// Null means that nothing was read, not that the class has no dependencies.
RefPtr<IData> TRecordSession::DataClassDependencysRead(IDataClass* dataClass,
                                                       TDataClassTypes::DependencyRelation relation) {
  return nullptr;
}

}  // namespace velmoran
