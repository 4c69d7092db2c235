// TUINavigation: the model of the application tree that a host shows beside the main view.
// One node per application record, arranged by the records' PARENT under the root
// application (the first record without PARENT); in IDE mode the application's document
// files and the files of its local cache folder below each application node. Applications
// whose PARENT names no record of the list sit under an "Orphans" folder node that only an
// administrator sees. Changes go to the manager's navigation sink; without one the tree is a
// plain model.
//
// Ownership: the manager holds the navigation; the navigation holds its root node (strong),
// the application list it was built from, the placeholder file and the orphans application.
// The manager is reached through a TUIManagerRef (null once the manager is gone, and after
// DetachFromManager).
//
// Threads: the thread of the session's script context; nothing here locks.
#pragma once

#include <string>
#include <vector>

#include "client/application/ui/navigation/ui_back_ref.h"
#include "client/application/ui/navigation/ui_navigation_node.h"
#include "client/application/ui/ui_manager.h"

namespace velmoran {

class TApplications;

class TUINavigation : public Tv8Object {
public:
  explicit TUINavigation(TUIManager* manager);
  // Releases the placeholder and the orphans application; detaches, weakens and releases
  // the root.
  ~TUINavigation() override;

  TUIManager* UI() const noexcept { return _UI.get(); }
  TSessionCachesAndSettings* Session() const noexcept { return fSession; }
  TApplications* Source() const noexcept { return _Source.get(); }
  // Rebuilds the tree from the list (nil: the root alone); the navigation keeps the list.
  void Source(TApplications* apps);
  // The root node, read from the server on first use: "Init (root) Application is missing.
  // Client cannot be initializaed!" when no application lacks a PARENT.
  TUINavigationNode* Root();
  // The root when it was made already; nil otherwise.
  TUINavigationNode* ExistingRoot() const noexcept { return _Root.get(); }
  // Drops the root and the source list.
  void Clear();

  void Show();
  void Hide();
  bool Visible() const noexcept { return _Visible; }
  void Visible(bool value);
  bool ShowSearchBox() const noexcept { return _ShowSearchBox; }
  void ShowSearchBox(bool show);

  // The searches of the root; nil or empty without root (the root is not read for them).
  TUINavigationNode* FindApp(const std::string& app);
  TUINavigationNode* FindApp(const TUINavigationNode::TNodeTest& compare);
  std::vector<TUINavigationNode*> FindApps(const std::string& app);
  std::vector<TUINavigationNode*> FindApps(const TUINavigationNode::TNodeTest& compare);
  TUINavigationNode* FindFile(TDocumentFile* file);
  // By the file's local path, without regard to case; the placeholder never matches.
  TUINavigationNode* FindFile(const std::string& file);

  // The host's focused node; nil without manager or sink.
  TUINavigationNode* Focused();
  void Focused(TUINavigationNode* node);
  void LockUI();
  void UnlockUI();
  void DetachFromManager() { _UI = TUIManagerRef(); }

  // The navigation sink while the manager allows navigation events; nil otherwise.
  IUINavigationEvents* Sink() const;
  // The navigation sink whatever the flag says (focus calls); nil without manager or sink.
  IUINavigationEvents* AnySink() const;
  // The placeholder file that makes a node expandable ("..."), made on first use.
  TDocumentFile* DummyFile();
  bool IsDummyFile(const TDocumentFile* file) const noexcept { return file && file == _DummyFile.get(); }
  // The generic application named and labelled "Orphans", made on first use.
  TApplication* OrphansApp();
  const TBackRefCell<TUINavigation>& SelfCell() const noexcept { return fSelf; }

private:
  void AnnounceBelow(TUINavigationNode* node, IUINavigationEvents* sink);

  TBackRefCell<TUINavigation> fSelf;
  TUIManagerRef _UI;
  TSessionCachesAndSettings* fSession;  // not owned
  RefPtr<TUINavigationNode> _Root;
  RefPtr<TApplications> _Source;
  bool _ShowSearchBox = true;
  bool _Visible = true;
  RefPtr<TDocumentFile> _DummyFile;
  RefPtr<TApplication> _OrphansApp;
};

}  // namespace velmoran
