// Launching an application from its navigation node: the three launch scripts (a start page,
// a web application written in script, an ordinary application), the page address and the
// list of recently started applications. TUINavigationNode::DblClick uses them
// (ui_navigation_launch.cpp).
//
// The texts that come from the application record (NAME, LABEL, DESCRIPTION, ID, the page
// address and the last-write time) enter the scripts as the content of script string
// literals, escaped; the class name must be a script identifier (CheckedAppClassName).
#pragma once

#include <string>

namespace velmoran {

struct TLaunchTexts {
  std::string app;        // NAME
  std::string appClass;   // a script identifier
  std::string label;      // LABEL
  std::string desc;       // DESCRIPTION
  std::string id;         // ID
  std::string url;        // the page address
  std::string lastWrite;  // the main file's last-write time (ISO 8601, UTC) or ""
};

struct TNavigationLaunch {
  // The setting that keeps the names of recently started applications.
  static constexpr const char* kRecentAppsSetting = "System.Dashboard.recentApps";

  // The class name of the application named name (after its last "."); raises EClientError
  // "Cannot launch application %s: its class name "%s" is not a script identifier." when it
  // is none.
  static std::string CheckedAppClassName(const std::string& name);
  // "/web/" and the name without its "WEB." (or "WEB") prefix.
  static std::string PageAddress(const std::string& name);
  // Whether the name starts with "WEB." or is "WEB" in any case.
  static bool IsWebName(const std::string& name);

  static std::string PageScript(const TLaunchTexts& texts);
  // reload: the block that makes a changed module load afresh (developer mode, main file present).
  static std::string WebScript(const TLaunchTexts& texts, bool reload);
  static std::string DefaultScript(const TLaunchTexts& texts, bool reload);

  // The recent list (names joined by "#_#", most recent first) after starting name: at most
  // 6 entries, name in front once.
  static std::string RecentAppsAfter(const std::string& list, const std::string& name);
};

}  // namespace velmoran
