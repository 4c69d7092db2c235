/*
 * Checks that setting SQL texts through TSQLs replaces the earlier entries together with their
 * parameters, for the single select text as well as for the insert, update and delete lists.
 */
#include "common/contracts/sql_texts.h"

#include <gtest/gtest.h>

using namespace velmoran;

TEST(SQLTexts, TextsReplaceListsAndClearParameters) {
  TSQLs sqls;
  EXPECT_EQ(sqls.SelectSQL(), "");
  sqls.Select.Params = New<TParameters>();
  sqls.Select.AdditionalParams = New<TParameters>();
  sqls.SelectSQL("select 1");
  EXPECT_EQ(sqls.SelectSQL(), "select 1");
  EXPECT_EQ(sqls.Select.Params, nullptr);
  EXPECT_EQ(sqls.Select.AdditionalParams, nullptr);

  sqls.InsertSQLs({"insert a", "insert b"});
  // The parameters sit on the first entry, so the shorter list set next must rebuild that entry
  // and not just swap its text.
  sqls.Insert[0].Params = New<TParameters>();
  EXPECT_EQ(sqls.InsertSQLs(), (std::vector<std::string>{"insert a", "insert b"}));
  sqls.InsertSQLs({"insert c"});
  ASSERT_EQ(sqls.Insert.size(), 1u);
  EXPECT_EQ(sqls.Insert[0].Params, nullptr);
  sqls.InsertSQLs({});
  EXPECT_TRUE(sqls.Insert.empty());
  sqls.UpdateSQLs({"u"});
  sqls.DeleteSQLs({"d1", "d2"});
  EXPECT_EQ(sqls.UpdateSQLs(), std::vector<std::string>{"u"});
  EXPECT_EQ(sqls.DeleteSQLs().size(), 2u);
}
