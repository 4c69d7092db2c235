/*
 * Puts the navigation tree, its nodes and its node lists into the script engine as three classes
 * whose members forward to the native objects. Their constructors refuse, so a script gets such an
 * object from a member that hands it out, for example the tree's root or a node's list. A search
 * argument first passes through _app_name, which turns it into an application name or marks it as
 * a comparer; _find and _find_all then pick the matching FindApp or FindApps overload. The tree's
 * search members start at its root, those of a node at the node itself. Adding an application to a
 * list may also rewrite that application's PARENT value.
 */
#include "client/script_api/ui/navigation_js.h"

#include "client/application/app/application.h"
#include "client/application/app/applications.h"
#include "client/application/ui/navigation/ui_navigation.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/documents/document_file.h"
#include "client/marshalling/script_calls.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/base/var_utils.h"

namespace velmoran {

namespace {

constexpr const char* kFindRefused =
    "ui.navigation.find( appOrClassOrComparer ) called with incorect parameter. \"appOrClassOrComparer\" must be "
    "text, application class, application object or comparer function.";
// Raised by FindName for a class constructor whose name comes out empty; kFindRefused covers
// values of an unsupported kind.
constexpr const char* kFindEmptyClass =
    "ui.navigation.find( appOrClassOrComparer ) called with incorect parameter. \"appNameOrClassOrComparer\" must "
    "be text, application class, application object or comparer function.";
// Serves three refusals of isChildOf: an unsupported value, a comparer function and a class with
// an empty name.
constexpr const char* kIsChildOfRefused =
    "node.isChildOf( appNameOrClass ) called with incorect parameter. \"appNameOrClass\" must be text, application "
    "class or application object.";
constexpr const char* kAddRefused = "Nodes.add(nameOrAppOrFile) can be called only with app/file object or text.";
constexpr const char* kIconRefused =
    "NavigationNode.Icon property accepts either icon name or Icon object. Icon object is obtained via \"await "
    "Icon.where().selectAsync()\" query, or created using \"new Icon()\".";

// Gives the chain the counted pointer its member types ask for; a null node stays a null pointer,
// so a search without a result needs no special case.
RefPtr<TUINavigationNode> NodeValue(TUINavigationNode* node) { return RefPtr<TUINavigationNode>(node); }

// Keeps the order of the vector. No nodes give an array without items, so a script can read its
// length without testing for undefined first.
Variant NodesArray(const std::vector<TUINavigationNode*>& nodes) {
  std::vector<Variant> items;
  items.reserve(nodes.size());
  for (TUINavigationNode* node : nodes) items.push_back(TTypeHelper::ObjectAsVariant(node));
  return VarArrayOf(items);
}

// The name that a script class constructor stands for: its "__desc" record's "__name", else
// its own name.
std::string ClassName(Tv8ClassConstructor* ctor) {
  // Once a record is found its answer is final: the constructor's own name is not consulted even
  // when "__name" holds nothing. The empty name that results is what IsEmptyClassName looks for.
  const Variant desc = Tv8ObjectHelper::Get<Variant>(ctor, "__desc");
  if (auto* record = TTypeHelper::VariantAsObject<Tv8JsObject>(desc))
    return V2Str(Tv8ObjectHelper::Get<Variant>(record, "__name"), std::string());
  return V2Str(Tv8ObjectHelper::Get<Variant>(ctor, "name"), std::string());
}

// The session's icon of that name; nil when the session has no icon list or no such icon.
RefPtr<IIcon> IconNamed(Tv8Context* context, const std::string& name) {
  RefPtr<IIconList> icons = ScriptRole<TRecordSession>(context).GetIcons();
  return icons ? icons->GetByName(name) : nullptr;
}

// The reading side of IconNamed: a node without an icon reads as "".
std::string IconName(IIcon* icon) { return icon ? icon->Name() : std::string(); }

// The application list that a script hands over: an application list as it is; a list of
// records of the application class (what a query of App answers) as the application records
// of those ids, read again as such, in the list's order; nil for anything else.
RefPtr<TApplications> ApplicationsOf(Tv8Context* context, const Variant& value) {
  // An application list is passed on as the same object, not copied, so the script and the
  // navigation work on one list.
  if (auto* apps = TTypeHelper::VariantAsObject<TApplications>(value)) return RefPtr<TApplications>(apps);
  auto* list = TTypeHelper::VariantAsObject<TDataRecords>(value);
  if (!list) return nullptr;
  auto& session = ScriptRole<TSessionCachesAndSettings>(context);
  // Two lists are needed: this one is opened to look applications up by id, the second collects
  // the hits in the order of the script's list.
  RefPtr<TApplications> read(New<TApplications>(&session, nullptr, false));
  read->Open();
  RefPtr<TApplications> apps(New<TApplications>(&session, nullptr, false));
  for (int32_t i = 0; i < list->Count(); ++i) {
    // An item that is no data record, or whose id the opened list does not know, is skipped. Ids
    // A, B, C with B unknown give the applications A, C.
    auto* record = dynamic_cast<TDataRecord*>(list->Get<TRecord>(i));
    TApplication* app = record ? read->GetByID(record->ID()) : nullptr;
    if (app) apps->Append(app, false, true, false);
  }
  // A record list without a match still gives a list, only an empty one; nil is kept for values
  // that are neither kind of list.
  return apps;
}

// The handler members: called with a function (or any value but undefined for the context
// menu) they store it and answer the previous handler; without an argument they run the
// click or double click.
using TNodeSetter = Variant (TUINavigationNode::*)(const Variant&);
using TNodeRunner = Variant (TUINavigationNode::*)();

// Setter and runner are two overloads of the same member name, told apart by the parameter types
// of TNodeSetter and TNodeRunner; that is why callers can pass &T::Click twice. The lambda copies
// both pointers, as it is called long after this function has returned.
TMethodHandler<TUINavigationNode, Variant, Variant> HandlerMember(TNodeSetter setter, TNodeRunner runner) {
  return [setter, runner](Tv8Context*, TUINavigationNode* node, const Variant& handler) -> Variant {
    // With a runner, node.click() runs the click and node.click(f) stores f. The context menu
    // passes a null runner, so a call without an argument reaches the setter there.
    if (runner && handler.IsEmpty()) {
      (node->*runner)();
      return Variant();
    }
    const Variant previous = (node->*setter)(handler);
    // A previous handler without a value is answered as an empty Variant, so a script sees one
    // form of "no handler".
    return VarHasValue(previous) ? previous : Variant();
  };
}

}  // namespace

// The order of the tests matters: a JavaScript class is itself a function, so a constructor has to
// be recognised before the test for a callable, or it could be taken for a comparer. The result
// has two parts, the returned name and isComparer, and callers must look at the flag before they
// use the name.
std::string TUINavigationNodeJS::_app_name(const Variant& what, const char* refusal, bool& isComparer) {
  isComparer = false;
  if (what.IsString()) return what.AsString();
  if (auto* ctor = TTypeHelper::VariantAsObject<Tv8ClassConstructor>(what)) return ClassName(ctor);
  if (auto* app = TTypeHelper::VariantAsObject<TApplication>(what)) return app->GetName();
  if (TTypeHelper::VariantAsObject<Tv8Callable>(what)) {
    // The empty string returned here is only a filler; the caller builds the comparer from the
    // original argument.
    isComparer = true;
    return std::string();
  }
  // Does not return to the caller, which is why no value follows it.
  RaiseScriptRefusal(refusal);
}

namespace {

// The comparer of a script function: called with the node, its answer taken as a boolean.
TUINavigationNode::TNodeTest Comparer(const Variant& what) {
  // The lambda holds a counted reference, so the function stays alive as long as any copy of the
  // test does.
  RefPtr<Tv8Callable> function(TTypeHelper::VariantAsObject<Tv8Callable>(what));
  return [function](TUINavigationNode* node) {
    const Variant answer = function->CallAsFunction<Variant, Variant>(
        nullptr, std::vector<Variant>{TTypeHelper::ObjectAsVariant(node)}, nullptr, nullptr);
    // A comparer that returns nothing counts as false, so the node does not match.
    return V2Bool(answer, false);
  };
}

// Whether the argument is a class constructor that gave an empty name: the one refusal of an
// empty name (an application object of empty name is searched for as it is).
bool IsEmptyClassName(const Variant& what, const std::string& name) {
  return name.empty() && TTypeHelper::VariantIsObject<Tv8ClassConstructor>(what);
}

// Shared front of _find and _find_all, so both refuse the same arguments with the same texts.
std::string FindName(const Variant& what, bool& isComparer) {
  const std::string name = TUINavigationNodeJS::_app_name(what, kFindRefused, isComparer);
  // An empty text is let through and searched for as it is; a class without a name is stopped
  // here.
  if (!isComparer && IsEmptyClassName(what, name)) RaiseScriptRefusal(kFindEmptyClass);
  return name;
}

}  // namespace

TUINavigationNode* TUINavigationNodeJS::_find(Tv8Context*, TUINavigationNode* start, const Variant& what) {
  bool isComparer = false;
  // The argument is checked before the start node, so a wrong argument is refused even when there
  // is no node to search from.
  const std::string name = FindName(what, isComparer);
  if (!start) return nullptr;
  // The comparer is built from the argument itself, since name is empty in that case.
  return isComparer ? start->FindApp(Comparer(what)) : start->FindApp(name);
}

// Works like _find but collects the matches; a null start gives an empty vector, which NodesArray
// turns into an empty array.
std::vector<TUINavigationNode*> TUINavigationNodeJS::_find_all(Tv8Context*, TUINavigationNode* start,
                                                               const Variant& what) {
  bool isComparer = false;
  const std::string name = FindName(what, isComparer);
  if (!start) return {};
  return isComparer ? start->FindApps(Comparer(what)) : start->FindApps(name);
}

// The text that closes each entry is its declaration in TypeScript form, and a nullptr in the
// setter's place, as for "root", means that no setter is given. Assigning to "source" goes through
// ApplicationsOf, so a value that is neither kind of list reaches Source as null. The same happens
// when "focused" is assigned a null node.
void RegisterUINavigationChain(Tv8Engine& engine) {
  using T = TUINavigation;
  ScriptClassOf<T>(engine, "UINavigation")
      .New<>([](Tv8Context*, const std::string&, void*) -> T* {
        RaiseScriptRefusal("Cannot create UINavigation object. Use ui.navigation instead.");
      })
      .Property<Variant>(
          "source", [](Tv8Context*, T* n) { return TTypeHelper::ObjectAsVariant(n->Source()); },
          [](Tv8Context* c, T* n, const Variant& value) { n->Source(ApplicationsOf(c, value).get()); },
          "source: any")
      .Function<void>("show", [](Tv8Context*, T* n) { n->Show(); }, "show(): void")
      .Function<void>("hide", [](Tv8Context*, T* n) { n->Hide(); }, "hide(): void")
      .Function<RefPtr<TUINavigationNode>, Variant>(
          "find",
          [](Tv8Context* c, T* n, const Variant& what) {
            // The whole tree is searched by starting at its root; a null root gives a null node.
            return NodeValue(TUINavigationNodeJS::_find(c, n->Root(), what));
          },
          "find( appOrClassOrComparer: string|__app|__class ): UINavigationNode")
      .Function<Variant, Variant>(
          "findAll",
          [](Tv8Context* c, T* n, const Variant& what) {
            return NodesArray(TUINavigationNodeJS::_find_all(c, n->Root(), what));
          },
          "findAll( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): "
          "UINavigationNode[]")
      .Property<RefPtr<TUINavigationNode>>(
          "focused", [](Tv8Context*, T* n) { return NodeValue(n->Focused()); },
          [](Tv8Context*, T* n, const RefPtr<TUINavigationNode>& value) { n->Focused(value.get()); },
          "focused: UINavigationNode")
      .Property<RefPtr<TUINavigationNode>>(
          "root", [](Tv8Context*, T* n) { return NodeValue(n->Root()); }, nullptr, "root: UINavigationNode")
      .Property<bool>(
          "searchBox", [](Tv8Context*, T* n) { return n->ShowSearchBox(); },
          [](Tv8Context*, T* n, const bool& value) { n->ShowSearchBox(value); }, "searchBox: boolean")
      .Property<bool>(
          "visible", [](Tv8Context*, T* n) { return n->Visible(); },
          [](Tv8Context*, T* n, const bool& value) { n->Visible(value); }, "visible: boolean")
      .Function<void>("lock", [](Tv8Context*, T* n) { n->LockUI(); }, "lock(): void")
      .Function<void>("unlock", [](Tv8Context*, T* n) { n->UnlockUI(); }, "unlock(): void");
}

// "dblClick" and "doubleClick" are bound to the same pair of methods, so a handler set through one
// replaces the handler set through the other. Assigning to "app" or "file" a value of another kind
// passes null to the node instead of raising a refusal. An omitted "recursive" argument counts as
// false.
void RegisterUINavigationNodeChain(Tv8Engine& engine) {
  using T = TUINavigationNode;
  ScriptClassOf<T>(engine, "UINavigationNode")
      .New<>([](Tv8Context*, const std::string&, void*) -> T* {
        RaiseScriptRefusal("Cannot create UINavigationNode object. Use ui.navigation.node instead.");
      })
      .Function<void, Variant>(
          "expand", [](Tv8Context*, T* n, const Variant& recursive) { n->Expand(V2Bool(recursive, false), true); },
          "expand( recursive?: boolean | false ): void")
      .Function<void, Variant>(
          "collapse",
          [](Tv8Context*, T* n, const Variant& recursive) { n->Collapse(V2Bool(recursive, false), true); },
          "collapse( recursive?: boolean | false ): void")
      .Property<bool>(
          "expanded", [](Tv8Context*, T* n) { return n->Expanded(); },
          [](Tv8Context*, T* n, const bool& value) {
            // Same as the methods without an argument: node.expanded = true does what
            // node.expand() does, and false does what node.collapse() does, neither of them
            // recursive.
            if (value)
              n->Expand(false, true);
            else
              n->Collapse(false, true);
          },
          "expanded: boolean")
      .Function<void>("focus", [](Tv8Context*, T* n) { n->Focus(); }, "focus(): void")
      .Property<bool>(
          "focused", [](Tv8Context*, T* n) { return n->Focused(); }, nullptr, "readonly focused: boolean")
      .Function<Variant, Variant>("click", HandlerMember(&T::Click, &T::Click), "click( handler: (()=> any) ): any")
      .TypeDefine("click(): void")
      .Function<Variant, Variant>("dblClick", HandlerMember(&T::DblClick, &T::DblClick),
                                  "dblClick( handler: (()=> any) ): any")
      .TypeDefine("dblClick(): void")
      .Function<Variant, Variant>("doubleClick", HandlerMember(&T::DblClick, &T::DblClick),
                                  "doubleClick( handler: (()=> any) ): any")
      .TypeDefine("doubleClick(): void")
      .Function<Variant, Variant>("contextMenu", HandlerMember(&T::ContextMenu, nullptr),
                                  "contextMenu( handler: (()=> any) ): any")
      .Property<Variant>(
          "nodes", [](Tv8Context*, T* n) { return TTypeHelper::ObjectAsVariant(n->Nodes()); }, nullptr,
          "readonly nodes: UINavigationNodes")
      .Property<Variant>(
          "app", [](Tv8Context*, T* n) { return n->App() ? TTypeHelper::ObjectAsVariant(n->App()) : Variant::Null(); },
          [](Tv8Context*, T* n, const Variant& value) { n->App(TTypeHelper::VariantAsObject<TApplication>(value), false); },
          "app: App")
      .Property<Variant>(
          "file",
          [](Tv8Context*, T* n) { return n->File() ? TTypeHelper::ObjectAsVariant(n->File()) : Variant::Null(); },
          [](Tv8Context*, T* n, const Variant& value) { n->File(TTypeHelper::VariantAsObject<TDocumentFile>(value)); },
          "file: DocumentFile")
      .Property<std::string>(
          "text", [](Tv8Context*, T* n) { return n->Text(); },
          [](Tv8Context*, T* n, const std::string& value) { n->Text(value); }, "text: string")
      .Property<Variant>(
          "icon", [](Tv8Context*, T* n) { return Variant(IconName(n->Icon())); },
          [](Tv8Context* c, T* n, const Variant& value) {
            // An unknown name is no error: IconNamed gives nil and the node's icon is set to null.
            // The temporary counted pointer lives to the end of the statement, which covers the
            // call. Reading the property gives the icon's name, even after an Icon object was
            // assigned.
            if (value.IsString()) return n->Icon(IconNamed(c, value.AsString()).get());
            RefPtr<IIcon> icon = TTypeHelper::VariantAsInterface<IIcon>(value);
            // Only values that are not text get here, so a value holding no icon is refused while
            // an unknown icon name is accepted.
            if (!icon) RaiseScriptRefusal(kIconRefused);
            n->Icon(icon.get());
          },
          "icon: string | Icon")
      .Property<std::string>(
          "stateIcon", [](Tv8Context*, T* n) { return IconName(n->StateIcon()); },
          [](Tv8Context* c, T* n, const std::string& value) { n->StateIcon(IconNamed(c, value).get()); },
          "stateIcon: string")
      .Property<std::string>(
          "overlayIcon", [](Tv8Context*, T* n) { return IconName(n->OverlayIcon()); },
          [](Tv8Context* c, T* n, const std::string& value) { n->OverlayIcon(IconNamed(c, value).get()); },
          "overlayIcon: string")
      .Property<RefPtr<TUINavigationNode>>(
          "parent", [](Tv8Context*, T* n) { return NodeValue(n->Parent()); }, nullptr,
          "readonly parent: UINavigationNode")
      .Function<void>("delete", [](Tv8Context*, T* n) { n->Delete(); }, "delete(): void")
      .Function<void>("remove", [](Tv8Context*, T* n) { n->Remove(); }, "remove(): void")
      .Function<RefPtr<TUINavigationNode>, Variant>(
          "find", [](Tv8Context* c, T* n, const Variant& what) { return NodeValue(TUINavigationNodeJS::_find(c, n, what)); },
          "find( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): UINavigationNode")
      .Function<Variant, Variant>(
          "findAll",
          [](Tv8Context* c, T* n, const Variant& what) { return NodesArray(TUINavigationNodeJS::_find_all(c, n, what)); },
          "findAll( appOrClassOrComparer: string|__app|__class|((n: UINavigationNode)=>Boolean) ): "
          "UINavigationNode[]")
      .Function<bool, Variant>(
          "isChildOf",
          [](Tv8Context*, T* n, const Variant& what) {
            bool isComparer = false;
            const std::string name = TUINavigationNodeJS::_app_name(what, kIsChildOfRefused, isComparer);
            // _app_name accepts functions, but a child test needs a name, so a comparer has to be
            // turned down here. A class with an empty name gets the same text; an empty string
            // goes on to IsChildOf.
            if (isComparer || IsEmptyClassName(what, name)) RaiseScriptRefusal(kIsChildOfRefused);
            return n->IsChildOf(name);
          },
          "isChildOf( appOrClass: string|__app|__class ): boolean");
}

// "add" has two paths: text makes a plain node, an application may first be moved under the
// application of the list's parent node. The node returned to the script is the one that the
// list's Add answers.
void RegisterUINavigationNodesChain(Tv8Engine& engine) {
  using T = TUINavigationNodes;
  ScriptClassOf<T>(engine, "UINavigationNodes")
      .New<>([](Tv8Context*, const std::string&, void*) -> T* {
        RaiseScriptRefusal("Cannot create UINavigationNodes object. Use ui.navigation.node.nodes instead.");
      })
      .Function<Variant, Variant>(
          "add",
          [](Tv8Context*, T* list, const Variant& what) {
            if (what.IsString()) {
              // The text is set before the node joins the list, so the list receives a finished
              // node; the counted pointer holds it until then.
              RefPtr<TUINavigationNode> node(New<TUINavigationNode>(list->Navigation(), list));
              node->Text(what.AsString());
              return TTypeHelper::ObjectAsVariant(list->Add(node.get()));
            }
            // Holds the application across the steps below, which may delete the node that showed
            // it and then edit and save its record.
            RefPtr<TApplication> app(TTypeHelper::VariantAsObject<TApplication>(what));
            if (!app) RaiseScriptRefusal(kAddRefused);
            TUINavigationNode* parent = list->Parent();
            // Only a list under a node that shows an application changes PARENT; elsewhere, as in
            // a list without a parent node, the record stays as it is and only a node is added.
            if (TApplication* parentApp = parent ? parent->App() : nullptr) {
              // An application that already has a parent may be shown elsewhere in the tree. Its
              // old node is looked up by application name and removed first, so that the move does
              // not leave it behind next to the new one.
              if (VarHasValue(app->GetValueByName("PARENT")) && !V2Str(app->GetValueByName("PARENT")).empty())
                if (TUINavigation* navigation = list->Navigation())
                  if (RefPtr<TUINavigationNode> old = RefPtr<TUINavigationNode>(navigation->FindApp(app->GetName()))) {
                    // The node lets go of the application before it is deleted, so Delete works on
                    // a node that no longer shows it. The counted pointer in "old" keeps the node
                    // valid over both calls.
                    old->App(nullptr, true);
                    old->Delete();
                  }
              const std::string parentID = parentApp->ID();
              // The record is written only when the parent really changes. An application whose
              // PARENT already equals parentID still has its old node replaced above, but is not
              // saved.
              if (V2Guid(app->GetValueByName("PARENT")) != parentID) {
                // An edit that was already open stays open: the new PARENT joins the pending
                // changes, and saving is left to whoever began the edit. Otherwise the edit is
                // opened and saved right here.
                const bool wasEditing = app->IsEditing();
                if (!wasEditing) app->Edit();
                app->SetValueByName("PARENT", Variant(parentID));
                if (!wasEditing) app->Save();
              }
            }
            return TTypeHelper::ObjectAsVariant(list->Add(app.get(), nullptr));
          },
          "add( nameOrApp: string | App ): UINavigationNode")
      .Function<void>("clear", [](Tv8Context*, T* list) { list->Clear(); }, "clear(): void")
      .IndexedProperty<Variant>(
          [](Tv8Context*, T* list, int32_t index) {
            TUINavigationNode* node = list->Get(index);
            // A null from Get becomes an empty Variant, so an index without a node reads as no
            // value.
            return node ? TTypeHelper::ObjectAsVariant(node) : Variant();
          },
          nullptr, [](Tv8Context*, T* list) { return list->Count(); }, nullptr,
          "[Symbol.iterator](): Iterator<UINavigationNode>")
      .TypeDefine("readonly length: number");
}

}  // namespace velmoran
