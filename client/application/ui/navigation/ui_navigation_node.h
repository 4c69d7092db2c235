// TUINavigationNode and TUINavigationNodes: the nodes of the navigation tree (one per
// application record and, in IDE mode, per document file of an application) and their child
// lists. A node holds its application, its file, its caption and icons and the script
// handlers of its click, double click and context menu; every change that a host would show
// goes to the manager's navigation sink (see TUINavigation::Sink).
//
// Ownership: a child list holds one reference per node and keeps its nodes strong; a node
// holds its child list, its application, its file and its handlers. The back references
// (node -> navigation, node -> owner list, list -> navigation, list -> parent node) are not
// counted: each reads null once its target is gone (TBackRef), and DetachFromManager clears
// the navigation references at once.
//
// Threads: the thread of the session's script context; nothing here locks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/application/commands/command.h"
#include "client/application/ui/navigation/ui_back_ref.h"
#include "client/session/lists/icon_interface.h"
#include "common/base/v8_object.h"

namespace velmoran {

class TApplication;
class TDocumentFile;
class TSessionLoginState;
class TUIManager;
class TUINavigation;
class TUINavigationNodes;
class IUINavigationEvents;
class Tv8Callable;

class TUINavigationNode : public Tv8Object {
public:
  using TNodeTest = std::function<bool(TUINavigationNode* node)>;

  // A node of the navigation (nil: none) made for the list (nil: none).
  TUINavigationNode(TUINavigation* navigation, TUINavigationNodes* owner);
  ~TUINavigationNode() override;

  TUINavigation* Navigation() const noexcept { return _Navigation.get(); }
  TUINavigationNodes* Owner() const noexcept { return _Owner.get(); }
  // The owner list's parent node; nil without owner.
  TUINavigationNode* Parent() const noexcept;
  // True while the node has no owner list.
  bool IsRoot() const noexcept { return Owner() == nullptr; }
  // The child list, made on first use.
  TUINavigationNodes* Nodes();
  bool HasNodes() const noexcept { return _Nodes != nullptr; }

  TApplication* App() const noexcept { return _App.get(); }
  // Replaces the application (nil: none); the file, caption and icons go with the old one.
  // A root node that has an application keeps it unless force: "Cannot change the Root
  // Application!".
  void App(TApplication* app, bool force);
  TDocumentFile* File() const noexcept { return _File.get(); }
  // The placeholder of the navigation makes the node the "..." child; another file gives the
  // node its short name.
  void File(TDocumentFile* file);
  const std::string& Text() const noexcept { return _Text; }
  void Text(const std::string& value);
  IIcon* Icon() const noexcept { return _Icon.get(); }
  void Icon(IIcon* value);
  IIcon* StateIcon() const noexcept { return _StateIcon.get(); }
  void StateIcon(IIcon* value);
  IIcon* OverlayIcon() const noexcept { return _OverlayIcon.get(); }
  void OverlayIcon(IIcon* value);

  // Lists the node's files the first time in IDE mode, then tells the host (fire).
  void Expand(bool recursive, bool fireOnNodeExpand);
  void Collapse(bool recursive, bool fireOnNodeExpand);
  bool Expanded();
  void Focus();
  bool Focused();

  // Depth-first searches, this node first, children in list order. Names compare exactly.
  TUINavigationNode* FindApp(const std::string& app);
  TUINavigationNode* FindApp(const TNodeTest& compare);
  std::vector<TUINavigationNode*> FindApps(const std::string& app);
  std::vector<TUINavigationNode*> FindApps(const TNodeTest& compare);
  TUINavigationNode* FindFile(TDocumentFile* file);
  // By the file's local path, without regard to case; the placeholder never matches.
  TUINavigationNode* FindFile(const std::string& file);
  // By an application's cache folder (path followed by "/") or a file's local path, without
  // regard to case.
  TUINavigationNode* FindPath(const std::string& path);
  // Whether an ancestor's application is named app (exact comparison).
  bool IsChildOf(const std::string& app);

  // Deletes the node's file or application record, then removes the node.
  void Delete();
  // Takes the node out of its owner list.
  void Remove();

  // Store a script function as the handler (anything else clears it) and answer the previous
  // one (an empty interface value when there was none).
  Variant Click(const Variant& handler);
  Variant DblClick(const Variant& handler);
  Variant ContextMenu(const Variant& handler);
  // Runs the click handler (this = the node); Unassigned without one.
  Variant Click();
  // Runs the double-click handler, or launches the node's application (ui_navigation_launch.cpp).
  Variant DblClick();
  // The commands of the context menu: the handler's, else the application's.
  TCommandArray ContextMenu();

  // Forgets the navigation, here and in the whole subtree.
  void DetachFromManager();

  // A launch from this node is under way.
  bool RunningApp() const noexcept { return _RunningApp; }
  void RunningApp(bool value) noexcept { _RunningApp = value; }

  // The navigation sink when the node's navigation has a manager with a sink and the
  // manager allows navigation events; nil otherwise.
  IUINavigationEvents* Sink() const;
  // The manager of the node's navigation; nil without one.
  TUIManager* Manager() const;
  TSessionLoginState* NodeSession() const noexcept { return fSession; }
  const TBackRefCell<TUINavigationNode>& SelfCell() const noexcept { return fSelf; }

private:
  friend class TUINavigationNodes;
  void Changed();
  // Files of the node (IDE mode; ui_navigation_files.cpp).
  void PopulateFiles();
  void SetOwner(TUINavigationNodes* owner);

  TSessionLoginState* fSession;  // not owned
  TBackRefCell<TUINavigationNode> fSelf;
  TBackRef<TUINavigation> _Navigation;
  TBackRef<TUINavigationNodes> _Owner;
  RefPtr<TUINavigationNodes> _Nodes;
  bool _FilesPopulated = false;
  RefPtr<TApplication> _App;
  RefPtr<TDocumentFile> _File;
  std::string _Text;
  RefPtr<IIcon> _Icon, _StateIcon, _OverlayIcon;
  RefPtr<Tv8Callable> _ClickHandler, _DblClickHandler, _ContextMenuHandler;
  bool _RunningApp = false;
};

// Runs a node's script handler with the node as `this` (a promise is answered, not awaited).
Variant CallNodeHandler(Tv8Callable* handler, TUINavigationNode* node);

class TUINavigationNodes : public Tv8Object {
public:
  TUINavigationNodes(TUINavigation* navigation, TUINavigationNode* parentNode);
  // The parent node forgets the list; every node leaves it (with the usual notifications).
  ~TUINavigationNodes() override;

  // A new node of this list's navigation with the application and file, appended.
  TUINavigationNode* Add(TApplication* app, TDocumentFile* appFile);
  // Appends the node (its owner becomes this list).
  TUINavigationNode* Add(TUINavigationNode* node);
  // Takes the node out of the list; nothing when it is not listed.
  void Delete(TUINavigationNode* node);
  void Clear();
  int32_t Count() const noexcept { return static_cast<int32_t>(_Nodes.size()); }
  // The node at the index; nil outside the list.
  TUINavigationNode* Get(int32_t index) const noexcept;
  int32_t IndexOf(const TUINavigationNode* node) const noexcept;
  TUINavigation* Navigation() const noexcept { return _Navigation.get(); }
  TUINavigationNode* Parent() const noexcept { return _ParentNode.get(); }
  void DetachFromManager() { _Navigation.reset(); }
  const TBackRefCell<TUINavigationNodes>& SelfCell() const noexcept { return fSelf; }

private:
  void Entered(TUINavigationNode* node);
  void Left(TUINavigationNode* node);

  TBackRefCell<TUINavigationNodes> fSelf;
  TBackRef<TUINavigation> _Navigation;
  TBackRef<TUINavigationNode> _ParentNode;
  std::vector<RefPtr<TUINavigationNode>> _Nodes;
};

}  // namespace velmoran
