/*
 * Builds a temporary class and its record list through the session's table of such classes,
 * passing the class's key on to the caller's shaping function.
 */
#include "client/session/script_objects/temporary_class_records.h"

#include "client/session/roles/script_host.h"
#include "client/session/script_objects/temporary_data_class.h"

namespace velmoran {

RefPtr<TDataRecords> NewTemporaryClassRecords(TSessionScriptHost& session,
                                              const std::function<void(TDataClass& cls, int32_t key)>& shape) {
  RefPtr<TTemporaryDataClass> cls =
      TTemporaryDataClasses::Of(session).Make(session, [&](TTemporaryDataClass& made) { shape(made, made.Index()); });
  // The local reference holds the class while the list is made over it.
  return RefPtr<TDataRecords>(New<TTemporaryDataClassDataRecords>(&session.RecordGateway(), cls.get(), false));
}

RefPtr<TDataClass> FindTemporaryDataClass(TSessionScriptHost& session, const std::string& jsName) {
  return RefPtr<TDataClass>(TTemporaryDataClasses::Of(session).Get(jsName).get());
}

}  // namespace velmoran
