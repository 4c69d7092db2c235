// Rights and access-control lists.
//
// TRights is a value: a list of right codes separated by "," ("c,w,fw"). Empty items and
// commas at either end are ignored, blanks are kept, codes compare exactly. A code that
// starts with an upper-case letter is a rights group ("Full" or an additional group of a
// class); every other code is a single right.
//
// TRightInfos is the table of rights a data class offers, "Full" first. An ACL is text:
// entries separated by ";", each a grantee, ":" and its codes ("alice:c,w,-d;staff:fw");
// a code with a leading "-" is denied. TSecurity parses one object's ACL and answers which
// rights a grantee effectively holds; the session layer derives from it and supplies the
// ACL text and group membership.
//
// Client-side checks only guide the user interface: the server enforces every right.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/containers/object_list.h"
#include "common/model/data_class_interface.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

struct TRights {
  std::string _Rights;

  TRights() = default;
  TRights(std::string text) : _Rights(std::move(text)) {}  // NOLINT: converts like a text
  TRights(const char* text) : _Rights(text) {}             // NOLINT

  static const TRights Empty;
  static const TRights Full;

  bool Have(std::string_view code) const;
  bool Check(std::string_view code) const { return Have(code); }
  bool CheckAny(const std::vector<std::string>& codes) const;
  static TRights FromArray(const std::vector<std::string>& codes);
  TRights Intersect(const TRights& other) const;
  std::vector<std::string> ToArray() const;
  const std::string& ToString() const { return _Rights; }
  bool IsClear() const { return _Rights.empty(); }
  // Not empty and starting with an upper-case letter.
  static bool IsRightsGroup(std::string_view code) noexcept;

  friend TRights operator+(const TRights& a, const TRights& b);
  friend TRights operator+(const TRights& a, std::string_view code);
  friend TRights operator-(const TRights& a, const TRights& b);
  friend TRights operator-(const TRights& a, std::string_view code);
  friend bool operator==(const TRights& a, const TRights& b);
};

// One access-control entry.
struct TAce {
  std::string Grantee;
  TRights Allow;
  TRights AllowEffective;  // groups expanded
  TRights Deny;
  TRights DenyEffective;   // groups expanded
};

using TAcl = std::vector<TAce>;

struct TAclUtils {
  // The first entry of exactly that grantee; null when none.
  static TAce* AceFind(TAcl& acl, const std::string& grantee);
  // Appends an entry with that grantee and no rights.
  static TAce* AceAdd(TAcl& acl, const std::string& grantee);
};

class TRightInfos;

// One available right: label, code and the codes it stands for.
class TRightInfo : public TObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TRightInfo(TRightInfos* owner = nullptr) : fRightInfos(owner) {}
  TRightInfo(TRightInfos* owner, std::string label, std::string right, TRights effective)
      : fRightInfos(owner), fLabel(std::move(label)), fRight(std::move(right)), fEffectiveRights(std::move(effective)) {}

  const std::string& Label() const { return fLabel; }
  const std::string& Right() const { return fRight; }
  const TRights& EffectiveRights() const { return fEffectiveRights; }
  bool IsRightsGroup() const { return TRights::IsRightsGroup(fRight); }

private:
  std::string GetEffective() const { return fEffectiveRights.ToString(); }
  void SetEffective(const std::string& text) { fEffectiveRights = TRights(text); }

  [[maybe_unused]] TRightInfos* fRightInfos;  // the owning table, not counted
  std::string fLabel;
  std::string fRight;
  TRights fEffectiveRights;
};

class TRightInfos : public TInterfacedObject, public virtual IListSerialization {
public:
  // Appends the table of rights that the data class offers ("Full" first).
  void Init(IDataClass* dataClass);
  // An empty effective list becomes the code itself.
  TRightInfo* Add(const std::string& label, const std::string& right, const TRights& effective = TRights());
  // The effective list as given.
  TRightInfo* Insert(int32_t index, const std::string& label, const std::string& right, const TRights& effective);
  // The union of the effective rights of every entry.
  TRights FullRights() const;
  // The effective rights of the first entry, which must be the group "Full".
  TRights MaximumRights() const;
  // Every group of the list the table holds replaced by its expansion (each group at most
  // once per call, so a group that reaches itself ends); other codes stay.
  TRights GetEffectiveRight(const TRights& rights) const;
  TRightInfo* GetByRight(std::string_view right) const;
  TRightInfo* Get(int32_t index) const { return fList.Get(index); }
  void Assign(const TRightInfos* source);

  // IListSerialization (a simple list)
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  int32_t Count() const { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }

private:
  void Expand(const TRights& rights, std::vector<std::string>& expanded, TRights& result) const;

  TObjectList<TRightInfo> fList;
};

// The rights of one grantee on one object.
class TSecurity : public TObject {
public:
  // The parent security given here must outlive this object (a subclass may find its parent
  // anew at each evaluation instead: Parent); the table is counted, so it stays while this
  // object lives, whatever its data class does with it; the grantee is weak.
  TSecurity(TSecurity* parent, TRightInfos* availableRights, IGrantee* grantee)
      : fAvailableRights(availableRights), fGrantee(grantee), fParent(parent) {}

  // Whether the grantee is a member of the group of that name.
  virtual bool IsMemberOf(IGrantee* grantee, const std::string& granteeName) = 0;
  // The object's ACL text.
  virtual std::string Acl() = 0;
  // Allowed minus denied.
  virtual TRights EffectiveRights(IGrantee* grantee);

  // Parses the ACL text into entries and forgets the cached rights.
  void Load();
  TRights EffectiveAllowedRights(IGrantee* grantee);
  TRights EffectiveDeniedRights(IGrantee* grantee);
  // The own grantee's effective rights, kept once not empty.
  TRights EffectiveRights();
  TRights MaximumRights();
  TRights AllowedRights(IGrantee* grantee);
  TRights DeniedRights(IGrantee* grantee);
  TRights InheritedAllowedRights(IGrantee* grantee);
  TRights InheritedDeniedRights(IGrantee* grantee);
  std::vector<std::string> GranteesInACL() const;
  // A copy of the first entry of that grantee, or an empty entry.
  TAce ACE(const std::string& granteeName) const;
  bool CheckRight(const std::string& right);
  bool CheckAnyRight(const std::vector<std::string>& rights);
  // Removes from the list every code of each group it holds; the groups stay.
  TRights CondenseRights(const TRights& rights) const;
  TRightInfos* AvailableRights() const { return fAvailableRights.get(); }
  IGrantee* Grantee() const { return fGrantee; }
  const TAcl& Entries() const { return fAcl; }

protected:
  // The security of the enclosing object, asked at each evaluation: the one given at
  // construction here.
  virtual TSecurity* Parent() { return fParent; }

  TAcl fAcl;

private:
  TAce ParseEntry(const std::string& piece) const;
  bool IsAdministrator() const { return fGrantee && fGrantee->IsAdministrator(); }

  TRights fEffectiveRights;
  TRights fMaximumRights;
  RefPtr<TRightInfos> fAvailableRights;  // one reference held
  IGrantee* fGrantee;                    // weak: not counted
  TSecurity* fParent;                    // not owned
};

}  // namespace velmoran
