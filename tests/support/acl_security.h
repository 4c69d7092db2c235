// A security object over a fixed ACL text, for the tests of records and data classes: a
// grantee belongs to the groups that its TFakeGrantee lists.
#pragma once

#include <string>

#include "common/model/rights.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

class TAclSecurity : public TSecurity {
public:
  // The ACL is parsed at once; the table and the grantee must outlive the object.
  TAclSecurity(std::string acl, TRightInfos* availableRights, IGrantee* grantee, TSecurity* parent = nullptr)
      : TSecurity(parent, availableRights, grantee), fText(std::move(acl)) {
    Load();
  }
  bool IsMemberOf(IGrantee* grantee, const std::string& granteeName) override {
    return grantee && grantee->IsMemberOf(granteeName);
  }
  std::string Acl() override { return fText; }

private:
  std::string fText;
};

}  // namespace velmoran::test
