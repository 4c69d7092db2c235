// Icon doubles: an icon of a name (with the image bytes put into its data), and a list of the
// icons of given names (looked up with case, listed in name order).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "client/session/lists/icon_interface.h"
#include "common/base/interfaced_object.h"

namespace velmoran::test {

class TTestIcon : public TInterfacedObject, public virtual IIcon {
public:
  explicit TTestIcon(std::string name) : fName(std::move(name)) {}
  std::string Name() override { return fName; }
  std::string Format() override { return "png"; }
  // The image bytes; none while empty.
  Variant IconData() override { return data.empty() ? Variant() : Variant::FromBytes(data); }

  std::string data;

private:
  std::string fName;
};

class TTestIcons : public TInterfacedObject, public virtual IIconList {
public:
  explicit TTestIcons(const std::vector<std::string>& names) {
    for (const std::string& name : names) fIcons[name] = New<TTestIcon>(name);
  }
  RefPtr<IIcon> GetByName(const std::string& name) override {
    auto found = fIcons.find(name);
    return found == fIcons.end() ? nullptr : RefPtr<IIcon>(found->second.get());
  }
  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    for (const auto& entry : fIcons) names.push_back(entry.first);
    return names;
  }

private:
  std::map<std::string, RefPtr<TTestIcon>> fIcons;
};

}  // namespace velmoran::test
