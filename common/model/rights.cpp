/*
 * Computes which rights a grantee holds from comma-separated code lists and semicolon-separated
 * ACL text. The list operations walk the text with one item walker and build new values, so their
 * operands stay unchanged. Load must run before any question about an object's own entries: it
 * turns the text into entries and stores each code twice, as written and with groups expanded
 * through the rights table. Evaluation then adds up the expanded codes of parent, groups and own
 * name, separately for allowed and denied, and subtracts the denied sum last. The answer for the
 * object's own grantee is cached until the next Load.
 */
#include "common/model/rights.h"

#include <algorithm>

#include "common/model/class_definition.h"
#include "common/base/string_helpers.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Calls f for every non-empty item of the list, in order.
template <class F>
void ForEachItem(std::string_view text, F&& f) {
  // For "c,,w" the steps are "c" at 0, an empty item at 2 that is skipped, and "w" at 3. The last
  // item sets end to the text size, so start becomes size + 1 and the loop stops; an empty text
  // calls f not once.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) f(text.substr(start, end - start));
    start = end + 1;
  }
}

// The separator is left out when the text already ends in one, so "c," plus "w" gives "c,w".
// Duplicates are not looked for here; callers that must avoid them test first.
void Append(std::string& text, std::string_view code) {
  if (!text.empty() && text.back() != ',') text += ',';
  text += code;
}

// Trims both ends only. A text made of nothing but c leaves b equal to e and gives an empty
// string.
std::string TrimChars(const std::string& text, char c) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && text[b] == c) ++b;
  while (e > b && text[e - 1] == c) --e;
  return text.substr(b, e - b);
}

}  // namespace

// ---- TRights ----------------------------------------------------------------------------------

const TRights TRights::Empty;
// Holds just the group code: Have("c") is false on it until a rights table expands the group.
const TRights TRights::Full("Full");

// Whole items are compared, so "f" is not found in "fw". The walker cannot be stopped early, hence
// the flag that stays true once set.
bool TRights::Have(std::string_view code) const {
  bool found = false;
  ForEachItem(_Rights, [&](std::string_view item) { found = found || item == code; });
  return found;
}

bool TRights::CheckAny(const std::vector<std::string>& codes) const {
  return std::any_of(codes.begin(), codes.end(), [this](const std::string& c) { return Have(c); });
}

// The first element becomes the starting text as it stands; the others go through operator+, which
// drops empty and repeated codes: {"c", "w", "c"} gives "c,w".
TRights TRights::FromArray(const std::vector<std::string>& codes) {
  if (codes.empty()) return TRights();
  TRights result(codes.front());
  // The explicit string_view selects the operator for a single code. A plain std::string converts
  // equally well to TRights, and the call would be ambiguous.
  for (size_t i = 1; i < codes.size(); ++i) result = result + std::string_view(codes[i]);
  return result;
}

// The result keeps the order of this list: "c,w,d" intersected with "d,c" gives "c,d".
TRights TRights::Intersect(const TRights& other) const {
  TRights result;
  ForEachItem(_Rights, [&](std::string_view item) {
    if (other.Have(item)) Append(result._Rights, item);
  });
  return result;
}

std::vector<std::string> TRights::ToArray() const {
  std::vector<std::string> items;
  ForEachItem(_Rights, [&](std::string_view item) { items.emplace_back(item); });
  return items;
}

bool TRights::IsRightsGroup(std::string_view code) noexcept { return !code.empty() && code[0] >= 'A' && code[0] <= 'Z'; }

// Adding item by item lets the single-code operator drop what is already there: "c,w" + "w,d"
// gives "c,w,d", with the codes of a first.
TRights operator+(const TRights& a, const TRights& b) {
  TRights result = a;
  ForEachItem(b._Rights, [&](std::string_view item) { result = result + item; });
  return result;
}

TRights operator+(const TRights& a, std::string_view code) {
  TRights result = a;
  if (!code.empty() && !a.Have(code)) Append(result._Rights, code);
  return result;
}

// Also removes repeats from what is left, because each item is looked up in the result first:
// "c,w,c" minus "w" gives "c". The overload for a single code keeps repeats of the other codes.
TRights operator-(const TRights& a, const TRights& b) {
  TRights result;
  ForEachItem(a._Rights, [&](std::string_view item) {
    if (!b.Have(item) && !result.Have(item)) Append(result._Rights, item);
  });
  return result;
}

TRights operator-(const TRights& a, std::string_view code) {
  TRights result;
  ForEachItem(a._Rights, [&](std::string_view item) {
    if (item != code) Append(result._Rights, item);
  });
  return result;
}

// Order does not matter: "c,w" and "w,c" have the same length and each item of b is found in a.
// The length is that of the raw text, so "c," and "c" differ.
bool operator==(const TRights& a, const TRights& b) {
  if (a._Rights.size() != b._Rights.size()) return false;
  bool all = true;
  ForEachItem(b._Rights, [&](std::string_view item) { all = all && a.Have(item); });
  return all;
}

// The pointer leads into the vector, so it is valid only until the list grows, is cleared or is
// destroyed.
TAce* TAclUtils::AceFind(TAcl& acl, const std::string& grantee) {
  for (TAce& ace : acl)
    if (ace.Grantee == grantee) return &ace;
  return nullptr;
}

// Does not look for an existing entry; AceFind returns the first of two with the same grantee.
// Growing the vector may move the entries, which invalidates pointers obtained earlier.
TAce* TAclUtils::AceAdd(TAcl& acl, const std::string& grantee) {
  acl.push_back(TAce{grantee, {}, {}, {}, {}});
  return &acl.back();
}

// ---- TRightInfo / TRightInfos -----------------------------------------------------------------

const TPropertyTable& TRightInfo::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TRightInfo::fLabel>("Label"),
      Property<&TRightInfo::fRight>("Right"),
      Property<&TRightInfo::GetEffective, &TRightInfo::SetEffective>("Effective"),
  });
  return table;
}

// The items are made into the owning list, which frees them.
TObject* TRightInfos::_Add() { return fList.AddSelf(new TRightInfo(this)); }

TRightInfo* TRightInfos::Add(const std::string& label, const std::string& right, const TRights& effective) {
  return fList.AddSelf(new TRightInfo(this, label, right, effective.IsClear() ? TRights(right) : effective));
}

TRightInfo* TRightInfos::Insert(int32_t index, const std::string& label, const std::string& right,
                                const TRights& effective) {
  return fList.InsertSelf(index, new TRightInfo(this, label, right, effective));
}

void TRightInfos::Init(IDataClass* dataClass) {
  if (!dataClass) return;
  const std::string label = dataClass->GetLabel();
  const std::string name = dataClass->GetName();
  const bool isApp = name == "SYS$APP";
  const bool isGrantee = name == "SYS$GRANTEE";
  // Rows that were in the table before this call stay in front; the "Full" row covers and precedes
  // only the rows added from here on.
  const int32_t first = Count();
  Add("Create " + label, "c");
  Add("Change " + label, "w");
  Add("Delete " + label, "d");
  if (isApp) {
    Add("Execute", "x");
  } else if (isGrantee) {
    Add("Execute SQL/DDL", "sql");
    Add("Save Password Locally", "spl");
  } else {
    Add("Finalize " + label, "f");
  }
  Add("Manage rights", "m");
  Add("Manage ownership", "o");
  if (isGrantee) {
    Add("Manage storages", "s");
    Add("Manage paswords", "p");
  }
  if (dataClass->IsDocumentClass() && !isApp) {
    Add("File Change (Check in/out)", "fw");
    Add("File Access", "fa");
    Add("File Create", "fc");
    Add("File Delete", "fd");
    Add("File Export", "fe");
    Add("File Import", "fi");
    Add("File Print", "fp");
  }
  if (TClassDefinition* definition = dataClass->GetDefinition()) {
    const TRightInfos* additional = definition->RightsAdditional();
    for (int32_t i = 0; i < additional->Count(); ++i) {
      const TRightInfo* info = additional->Get(i);
      Add(info->Label(), info->Right(), info->EffectiveRights());
    }
  }
  // Collects the codes of the new rows, not their expansions, so an additional group enters under
  // its own code and is expanded later by GetEffectiveRight. For an ordinary class without files
  // or additional rights this gives "c,w,d,f,m,o".
  TRights all;
  for (int32_t i = first; i < Count(); ++i) all = all + std::string_view(Get(i)->Right());
  // Inserted last, after the sum is complete, so that "Full" is not a member of itself. Insert
  // moves the other rows down by one.
  Insert(first, "Full rights", "Full", all);
}

TRights TRightInfos::FullRights() const {
  TRights result;
  for (int32_t i = 0; i < Count(); ++i) result = result + Get(i)->EffectiveRights();
  return result;
}

TRights TRightInfos::MaximumRights() const {
  // The table must have been filled with "Full" at index 0, as Init does on an empty table; a row
  // placed before it breaks this condition.
  VELMORAN_ASSERT(Count() > 0 && Get(0)->Right() == "Full",
                  "Full right group must be first in AvailableRights list.");
  return Get(0)->EffectiveRights();
}

// Walks groups depth first, with expanded and result shared by all levels. If "A" stands for "c,B"
// and "B" for "w,A", expanding "A" adds "c", enters "B", adds "w", then meets "A" again and stops:
// "c,w". A group code missing from the table is kept like a single right.
void TRightInfos::Expand(const TRights& rights, std::vector<std::string>& expanded, TRights& result) const {
  for (const std::string& code : rights.ToArray()) {
    const TRightInfo* group = TRights::IsRightsGroup(code) ? GetByRight(code) : nullptr;
    if (!group) {
      result = result + std::string_view(code);
      continue;
    }
    // A group that is already expanded (also one that reaches itself) adds nothing more.
    if (std::find(expanded.begin(), expanded.end(), code) != expanded.end()) continue;
    // Must be recorded before the recursion, or a group that reaches itself would recurse without
    // end.
    expanded.push_back(code);
    Expand(group->EffectiveRights(), expanded, result);
  }
}

TRights TRightInfos::GetEffectiveRight(const TRights& rights) const {
  std::vector<std::string> expanded;
  TRights result;
  Expand(rights, expanded, result);
  return result;
}

TRightInfo* TRightInfos::GetByRight(std::string_view right) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Get(i)->Right() == right) return Get(i);
  return nullptr;
}

void TRightInfos::Assign(const TRightInfos* source) {
  // Without this test Clear would empty the source before it is copied. A null source leaves the
  // table empty.
  if (source == this) return;
  Clear();
  if (!source) return;
  for (int32_t i = 0; i < source->Count(); ++i) {
    const TRightInfo* info = source->Get(i);
    Add(info->Label(), info->Right(), info->EffectiveRights());
  }
}

// ---- TSecurity --------------------------------------------------------------------------------

TAce TSecurity::ParseEntry(const std::string& piece) const {
  TAce ace;
  const std::vector<std::string> parts = SplitString(piece, ':');
  // A piece with fewer than two parts gives an entry with no grantee and no rights.
  if (parts.size() < 2) return ace;
  ace.Grantee = parts[0];
  // These two grantees get the group "Full" whatever codes the text lists for them.
  const std::string rightsText = ace.Grantee == "root" || ace.Grantee == "admin" ? "Full" : TrimChars(parts[1], ',');
  for (const std::string& item : SplitString(rightsText, ',')) {
    const bool denied = !item.empty() && item[0] == '-';
    // The sign decides the side and is then stripped: "alice:c,-d" puts "c" into Allow and "d"
    // into Deny. An item of signs alone becomes empty and is skipped.
    const std::string code = TrimChars(item, denied ? '-' : '+');
    if (code.empty()) continue;
    TRights& own = denied ? ace.Deny : ace.Allow;
    TRights& effective = denied ? ace.DenyEffective : ace.AllowEffective;
    own = own + std::string_view(code);
    // Expansion happens once, at parsing, so a later change of the rights table reaches these
    // lists only through another Load. Without a table the code stands for itself.
    effective = effective + (fAvailableRights ? fAvailableRights->GetEffectiveRight(TRights(code)) : TRights(code));
  }
  return ace;
}

// Loading forgets both cached answers too: kept, they would answer the rights of the list
// read before, so that a caller that reloads after the list changed (a grant, a revoke, a
// save) would be granted what the new list no longer gives.
void TSecurity::Load() {
  fAcl.clear();
  fEffectiveRights = TRights();
  fMaximumRights = TRights();
  const std::string text = Acl();
  // Every piece gives one entry, empty pieces included.
  size_t start = 0;
  // The last piece has no ";" after it and ends the loop after being stored. So "a:c;" gives two
  // entries, the second empty, and an empty text gives one empty entry.
  while (true) {
    const size_t end = text.find(';', start);
    fAcl.push_back(ParseEntry(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

TRights TSecurity::EffectiveAllowedRights(IGrantee* grantee) {
  // The parent is asked first and asks its own parent in turn, so the sum covers the whole chain.
  // Without a grantee no entry can match and only the parent's answer is returned.
  if (IsAdministrator()) return MaximumRights();
  TSecurity* parent = Parent();
  TRights result = parent ? parent->EffectiveAllowedRights(grantee) : TRights();
  if (!grantee) return result;
  for (const TAce& ace : fAcl)
    if (IsMemberOf(grantee, ace.Grantee)) result = result + ace.AllowEffective;
  const std::string name = grantee->GetName();
  for (const TAce& ace : fAcl)
    if (ace.Grantee == name) result = result + ace.AllowEffective;
  return result;
}

TRights TSecurity::EffectiveDeniedRights(IGrantee* grantee) {
  // Mirrors the allowed sum, parents included; an administrator has nothing denied, so the
  // subtraction leaves the maximum rights whole.
  if (IsAdministrator()) return TRights();
  TSecurity* parent = Parent();
  TRights result = parent ? parent->EffectiveDeniedRights(grantee) : TRights();
  if (!grantee) return result;
  for (const TAce& ace : fAcl)
    if (IsMemberOf(grantee, ace.Grantee)) result = result + ace.DenyEffective;
  const std::string name = grantee->GetName();
  for (const TAce& ace : fAcl)
    if (ace.Grantee == name) result = result + ace.DenyEffective;
  return result;
}

// Subtracting after both sums makes a denial win wherever it stands: if the parent denies "d" and
// this object allows "c,d", the result is "c".
TRights TSecurity::EffectiveRights(IGrantee* grantee) {
  return EffectiveAllowedRights(grantee) - EffectiveDeniedRights(grantee);
}

TRights TSecurity::EffectiveRights() {
  // An empty list doubles as the mark for "not computed", so a grantee without rights is evaluated
  // anew at each call.
  if (fEffectiveRights.IsClear()) fEffectiveRights = EffectiveRights(fGrantee);
  return fEffectiveRights;
}

TRights TSecurity::MaximumRights() {
  if (fMaximumRights.IsClear() && fAvailableRights) fMaximumRights = fAvailableRights->MaximumRights();
  return fMaximumRights;
}

// Gives the codes as written in the grantee's own first entry: groups are not expanded, and
// neither memberships nor the parent count.
TRights TSecurity::AllowedRights(IGrantee* grantee) {
  TAce* ace = grantee ? TAclUtils::AceFind(fAcl, grantee->GetName()) : nullptr;
  return ace ? ace->Allow : TRights();
}

TRights TSecurity::DeniedRights(IGrantee* grantee) {
  TAce* ace = grantee ? TAclUtils::AceFind(fAcl, grantee->GetName()) : nullptr;
  return ace ? ace->Deny : TRights();
}

// Inherited here means through group membership within this object's own entries; the parent
// object is not asked, and groups of rights stay unexpanded.
TRights TSecurity::InheritedAllowedRights(IGrantee* grantee) {
  TRights result;
  if (!grantee) return result;
  for (const TAce& ace : fAcl)
    if (IsMemberOf(grantee, ace.Grantee)) result = result + ace.Allow;
  return result;
}

TRights TSecurity::InheritedDeniedRights(IGrantee* grantee) {
  TRights result;
  if (!grantee) return result;
  for (const TAce& ace : fAcl)
    if (IsMemberOf(grantee, ace.Grantee)) result = result + ace.Deny;
  return result;
}

// One name per entry in list order, so repeated and empty names appear too.
std::vector<std::string> TSecurity::GranteesInACL() const {
  std::vector<std::string> names;
  for (const TAce& ace : fAcl) names.push_back(ace.Grantee);
  return names;
}

TAce TSecurity::ACE(const std::string& granteeName) const {
  for (const TAce& ace : fAcl)
    if (ace.Grantee == granteeName) return ace;
  return TAce();
}

// The administrator shortcut only spares the user interface a look at the ACL; the
// server checks every right itself and never relies on this answer.
bool TSecurity::CheckRight(const std::string& right) {
  if (IsAdministrator()) return true;
  return EffectiveRights().Have(right);
}

bool TSecurity::CheckAnyRight(const std::vector<std::string>& rights) {
  if (IsAdministrator()) return true;
  return EffectiveRights().CheckAny(rights);
}

TRights TSecurity::CondenseRights(const TRights& rights) const {
  TRights result = rights;
  if (!fAvailableRights) return result;
  // Walks the original list while result shrinks, so the order of the codes does not matter. With
  // "Full" standing for "c,w,d,f,m,o", the list "Full,c,w,fw" becomes "Full,fw".
  for (const std::string& code : rights.ToArray()) {
    if (!TRights::IsRightsGroup(code)) continue;
    const TRightInfo* group = fAvailableRights->GetByRight(code);
    if (!group) continue;
    // Only direct members are removed; members of a group nested inside this one stay. A group
    // that lists itself is not removed on its own account.
    for (const std::string& member : group->EffectiveRights().ToArray())
      if (member != code) result = result - std::string_view(member);
  }
  return result;
}

}  // namespace velmoran
