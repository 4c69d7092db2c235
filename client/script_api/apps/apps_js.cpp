/*
 * Binds TApplications to the engine as the script class `__apps`. A new list needs the data class
 * of application records, which RecordedAppClass finds through the position kept by the session;
 * after that, scripts read elements by index and inherit the rest from `__records`.
 */
#include "client/script_api/apps/apps_js.h"

#include <string>

#include "client/application/app/applications.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_text/js_class_declarations.h"
#include "client/session/roles/caches_and_settings.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The data class at the position the session recorded for "SYS$APP" in the logged user's list
// of data classes; an assertion failure when there is none.
TDataClass* RecordedAppClass(TSessionCachesAndSettings& session) {
  const int32_t position = session.AppDataClassPosition();
  TDataClasses* classes = session.RecordGateway().GetUserDataClasses();
  // The bounds are tested before Get is called: with 12 classes, positions 0 to 11 are looked up,
  // while -1 and 12 give nil. A missing list of classes gives nil as well, so these cases meet in
  // the one assertion below.
  TDataClass* found = classes && position >= 0 && position < classes->Count() ? classes->Get(position) : nullptr;
  VELMORAN_ASSERT(found != nullptr,
                  "Cannot create SYS$APP record object because Data Class cannot be found. Data Class index is "
                  "incorect. Please, check JavaScript generation.!");
  return found;
}

}  // namespace

void RegisterAppsChain(Tv8Engine& engine) {
  TClassTemplate& parent = ScriptClass(engine, "__records");
  ScriptClassOf<TApplications>(engine, "__apps")
      .New([](Tv8Context* context, const std::string&, void*) {
        auto& session = ScriptRole<TSessionCachesAndSettings>(context);
        return New<TApplications>(&session, RecordedAppClass(session), false);
      })
      .IndexedProperty<RefPtr<TApplication>>(
          [](Tv8Context*, TApplications* apps, int32_t index) {
            // Scripts expect undefined past the end, not an error, so Get is not called for an
            // index outside the list, such as 3 in a list of three.
            return RefPtr<TApplication>(index >= 0 && index < apps->Count() ? apps->Get(index) : nullptr);
          },
          nullptr, [](Tv8Context*, TApplications* apps) { return apps->Count(); }, nullptr)
      .TypeDefines(JSGenerate_ClassArrayManipulationMethodsTypeDefines("App", {"findRecursive", "forEachRecursive"}))
      .Inherits(parent);
}

}  // namespace velmoran
