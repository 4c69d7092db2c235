/*
 * Builds a session over a fake ISession with the script interface and the application's record
 * classes, creates its engine, exports the classes and hands it to the check, on a thread that is
 * joined before the call returns.
 */
#include "exported_session.h"

#include <gtest/gtest.h>

#include <exception>
#include <thread>

#include "client/application/app/application_record_classes.h"
#include "client/binding/engine/script_error.h"
#include "client/script_api/script_interface.h"
#include "client/session/roles/script_host_objects.h"
#include "common/contracts/fakes/fake_session.h"

namespace velmoran::testing {

void WithExportedSession(bool developer, const std::function<void(TAppEngineSession&)>& check) {
  std::thread([&] {
    try {
      TSessionServices services;
      AddScriptInterface(services);
      AddApplicationRecordClasses(services.records);
      TAppEngineSession session([] { return RefPtr<ISession>(New<fakes::TFakeSession>()); },
                                [](TErrorData* data) {
                                  // Takes the report over and drops it with the local record, so a
                                  // reported error does not fail the test by itself.
                                  Tv8ErrorData record;
                                  record.Takeover(data);
                                },
                                services);
      session.developer = developer;
      session.JSEngineCreate();
      session.JSExportClasses();
      check(session);
    } catch (const std::exception& e) {
      // An exception that left the thread's function would end the whole test program through
      // std::terminate.
      ADD_FAILURE() << e.what();
    }
  }).join();
}

}  // namespace velmoran::testing
