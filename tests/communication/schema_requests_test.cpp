// Schema requests against the test server's fixture classes: the transaction's schema reads
// the class's table, verifies it and asks for the DDL of its change lists; the storage
// verification reads the server's findings.
#include <gtest/gtest.h>

#include <string>

#include "common/query/schema.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"
#include "testserver/fixture_loader.h"
#include "testserver/schema_answers.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Each test starts with a session that is already logged in: SetUp loads the fixtures, installs
// the schema answers and only then logs in. The members main and app are the storage and the data
// class that the tests hand to the calls.
class SchemaRequests : public ::testing::Test {
protected:
  TServedSession served;
  RefPtr<IStorage> main{New<TTestStorage>("MAIN")};
  RefPtr<IDataClass> app{New<TFakeDataClass>("SYS$APP")};

  void SetUp() override {
    served.server.LoadFixtures(testserver::BundledFixtures());
    testserver::AnswerSchemaRequests(served.server);
    served.Login();
  }
  // Each call acquires and starts a transaction of its own and asks it for the class's schema on
  // main. The cast gives null if the transaction answers some other kind of ISchema, so the first
  // test asserts the pointer before using it.
  RefPtr<TSchema> Schema(IDataClass* cls) {
    RefPtr<ITransaction> t = served.session->AcquireTransaction();
    t->Start();
    RefPtr<ISchema> schema = t->Schema(main.get(), cls);
    return RefPtr<TSchema>(dynamic_cast<TSchema*>(schema.get()));
  }
};

}  // namespace

TEST_F(SchemaRequests, ReadsTheTableOfAFixtureClass) {
  RefPtr<TSchema> schema = Schema(app.get());
  ASSERT_TRUE(schema);
  schema->Read();
  // An assertion that ends the test, because Get(0) below needs a table to be there.
  ASSERT_EQ(schema->TableList()->Count(), 1);
  TSchemaTable* table = schema->TableList()->Get(0);
  EXPECT_EQ(table->TableName(), "SYS$APP");
  ASSERT_TRUE(table->FieldByName("ID"));
  EXPECT_TRUE(table->FieldByName("NAME"));
  EXPECT_EQ(table->ConstraintList()->Get(0)->Name(), "PK_APP");
}

TEST_F(SchemaRequests, VerifiesAndMakesTheDdlOfItsChanges) {
  RefPtr<ISchemaVerifies> verifies = served.session->DataClassStorageVerify(app.get(), main.get());
  ASSERT_TRUE(verifies);
  EXPECT_TRUE(verifies->IsValid());
  // Compares pointers: the findings must refer to the very object that was passed in, not to an
  // equal one.
  EXPECT_EQ(verifies->DataClass().get(), app.get());

  RefPtr<TSchema> schema = Schema(app.get());
  // The drop is asked for before the alteration, yet the expected text has the ALTER line first,
  // so the order of the statements is not the order of the calls.
  schema->Drop({}, {});
  schema->AddAlterTable("SYS$APP")->AddField("EXTRA", dtInteger, 0, 0, false, Variant());
  EXPECT_EQ(schema->DDL(), "ALTER TABLE SYS$APP (EXTRA);\nDROP TABLE SYS$APP;\n");
}

TEST_F(SchemaRequests, AnUnknownClassIsRefused) {
  RefPtr<IDataClass> none(New<TFakeDataClass>("NO$SUCH"));
  RefPtr<TSchema> schema = Schema(none.get());
  // Making the schema for an unknown class does not fail; the error comes with Read, so only that
  // call stands in the try block. FAIL leaves the test if nothing is thrown.
  try {
    schema->Read();
    FAIL() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Message()).find("Data class NO$SUCH does not exist"), std::string::npos) << e.Message();
  }
}
