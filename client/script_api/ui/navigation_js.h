// The script classes of the navigation tree: `UINavigation` (ui.navigation), `UINavigationNode`
// and `UINavigationNodes`, and the classes of the panes the UI object hands out: `UIMainView`,
// `UIToolbar`, `UIMainMenu`, `UIMessages` and `UIStatus` (ui_panes_js.cpp). None of them can be
// constructed from a script.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Engine;
class Tv8Context;
class TUINavigationNode;

struct TUINavigationNodeJS {
  // The node that the argument finds from the start node: a name, an application class, an
  // application object or a comparer function; anything else is refused.
  static TUINavigationNode* _find(Tv8Context* context, TUINavigationNode* start, const Variant& what);
  static std::vector<TUINavigationNode*> _find_all(Tv8Context* context, TUINavigationNode* start,
                                                   const Variant& what);
  // The application name that a name, an application class or an application object gives;
  // "" for an empty class name; refused with `refusal` for any other value.
  static std::string _app_name(const Variant& what, const char* refusal, bool& isComparer);
};

void RegisterUINavigationChain(Tv8Engine& engine);
void RegisterUINavigationNodeChain(Tv8Engine& engine);
void RegisterUINavigationNodesChain(Tv8Engine& engine);
void RegisterUIMainViewChain(Tv8Engine& engine);
void RegisterUIToolbarChain(Tv8Engine& engine);
void RegisterUIMainMenuChain(Tv8Engine& engine);
void RegisterUIMessagesChain(Tv8Engine& engine);
void RegisterUIStatusChain(Tv8Engine& engine);

}  // namespace velmoran
