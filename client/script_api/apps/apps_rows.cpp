/*
 * Supplies the table for this group of script classes, in which a row ties a class name to its
 * native type and to the function that registers its members.
 */
#include "client/script_api/apps/apps_rows.h"

#include "client/application/app/application.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/applications.h"
#include "client/application/commands/command.h"
#include "client/script_api/apps/app_arguments_js.h"
#include "client/script_api/apps/app_js.h"
#include "client/script_api/apps/apps_js.h"
#include "client/script_api/apps/command_js.h"
#include "client/script_api/chain/interface_declarations.h"

namespace velmoran {

// The vector is built anew on each call and returned by value. Only the Command row passes a fifth
// entry, PlainGeneratedInterface.
std::vector<TScriptClassRow> AppClassRows() {
  return {
      {"__app", "__record", &kNative<TApplication>, &RegisterAppChain},
      {"__apps", "__records", &kNative<TApplications>, &RegisterAppsChain},
      {"AppArguments", "", &kNative<TApplicationArguments>, &RegisterAppArgumentsChain},
      {"Command", "", &kNative<TCommand>, &RegisterCommandChain, &PlainGeneratedInterface},
  };
}

}  // namespace velmoran
