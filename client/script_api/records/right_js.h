// The script classes of rights: `Right` (one right a data class offers: its label, its code
// and the codes it stands for) and `__recordRight` (what an access list allows and denies one
// grantee), both snapshots that later changes of the access list leave as they are; and the
// rights members of `__record` (rights, availableRights, maximumRight, grantRights,
// revokeRights), which read and change the record's access list. A record whose class keeps
// no access lists per record answers empty arrays and changes nothing.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/model/data_class_interface.h"

namespace velmoran {

class Tv8Engine;
template <class T>
class TClassTemplateOf;
class Tv8Context;
class TDataRecord;
class TRecordSession;

class TRightJS : public Tv8Object {
public:
  TRightJS(std::string name, std::string code, std::vector<std::string> effectiveCodes)
      : _name(std::move(name)), _code(std::move(code)), _effective_codes(std::move(effectiveCodes)) {}
  std::string _name;
  std::string _code;
  std::vector<std::string> _effective_codes;
};

class TDataRecordRightJS : public Tv8Object {
public:
  TDataRecordRightJS(RefPtr<IGrantee> grantee, std::vector<std::string> allowed, std::vector<std::string> denied)
      : _grantee(std::move(grantee)), _allowed(std::move(allowed)), _denied(std::move(denied)) {}
  RefPtr<IGrantee> _grantee;
  std::vector<std::string> _allowed;
  std::vector<std::string> _denied;
};

struct TDataRecordJS {
  // One entry per grantee of the access list that names a user or group of the session.
  static Variant _get_rights(TRecordSession& session, TDataRecord* record);
  static Variant _get_available_rights(TDataRecord* record);
  static Variant _get_maximum_rights(TDataRecord* record);
  // allow and deny: a text of codes separated by commas, or an array of codes.
  static void _grant_rights(TDataRecord* record, const Variant& grantee, const Variant& allow, const Variant& deny);
  static void _revoke_rights(TDataRecord* record, const Variant& grantee);
};

// The members of `Right` and `__recordRight`, whose classes the engine has already.
void RegisterRightChain(Tv8Engine& engine);
void RegisterRecordRightChain(Tv8Engine& engine);
// The rights members of `__record`, added to its class in their place of its table.
void RegisterRecordRightsMembers(TClassTemplateOf<TDataRecord>& cls);

}  // namespace velmoran
