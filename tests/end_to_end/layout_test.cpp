// The sample application Demo.Layout run by the program: it builds editor attributes from
// dictionaries (the reader's edge cases among them), reads them back into dictionaries,
// builds them again from those and compares, records what the value handlers hear and reads
// design properties.
#include <gtest/gtest.h>

#include <string>

#include "end_to_end/sample_run.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "layout-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(LayoutSample, BuildsReadsAndRebuildsAttributes) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Layout", "{}");
  test::ExpectEnded(*run, 0);
  // Every edge case of the reader, the dictionaries read back (the members that differ from a
  // new attribute of the class), each rebuilt to the same, the value handlers heard once,
  // design properties (none outside developer mode; fonts and margins in every mode).
  EXPECT_EQ(run->Result(), std::string(kBom) +
                R"json({"cases":{"kindOnly":"Error: new Attribute(...) cannot be called with these arguments.","kindCaption)json"
                R"json(":[1,"Address"],"kindSeven":"Error: Attribute's 'kind' property type is invalid.","kindText":1,"pane)json"
                R"json(lOfField":1,"nameOnly":[13,true,true],"labelTrue":"","labelFalse":true,"numberValue":2,"valuesType":)json"
                R"json(13,"getterWins":"f1","dblClick":"function","marginsLeft":[2,0],"activePage":1,"command":"Error: Attr)json"
                R"json(ibuteCommand.command property must be a function!","emptyCommand":1,"valueList":2,"image":4,"noImage)json"
                R"json(":"Error: new AttributeImage(...) cannot be called with these arguments."},"texts":{"city":{"members)json"
                R"json(":{"kind":0,"name":"city","label":"City","labelWidth":1.5,"labelAlignment":2,"labelSuffix":"':' + bo)json"
                R"json(om()","undefinedText":"none`${x}`","hint":"Where `you` live","width":"20ch","defaultValue":"Bern","m)json"
                R"json(argins":{"left":4,"top":4,"right":4,"bottom":4},"font":{"name":"Arial","size":12,"style":{"bold":tru)json"
                R"json(e,"italic":false,"underline":false,"strikethrough":false}},"values":[{"value":"Bern","label":"","ico)json"
                R"json(n":""},{"value":"Basel","label":"","icon":""},{"value":"Zug","label":"Zug ZG","icon":""}],"setValue")json"
                R"json(:"function"},"same":true},"logo":{"members":{"kind":5,"name":"logo","image":"C:\\img\\a.png","imageK)json"
                R"json(ind":2},"same":true},"sheet":{"members":{"kind":2,"name":"pages","activePageIndex":1,"attributes":[{)json"
                R"json("kind":0,"name":"a","label":"A"},{"kind":0,"name":"c"}]},"same":true},"panel":{"members":{"kind":1,")json"
                R"json(label":"Address","caption":"Address","headerBackground":"Red","border":false,"attributes":[{"kind":0)json"
                R"json(,"name":"city","label":"City","labelWidth":1.5,"labelAlignment":2,"labelSuffix":"':' + boom()","unde)json"
                R"json(finedText":"none`${x}`","hint":"Where `you` live","width":"20ch","defaultValue":"Bern","margins":{"l)json"
                R"json(eft":4,"top":4,"right":4,"bottom":4},"font":{"name":"Arial","size":12,"style":{"bold":true,"italic":)json"
                R"json(false,"underline":false,"strikethrough":false}},"values":[{"value":"Bern","label":"","icon":""},{"va)json"
                R"json(lue":"Basel","label":"","icon":""},{"value":"Zug","label":"Zug ZG","icon":""}],"setValue":"function")json"
                R"json(},{"kind":3,"label":"gap","text":"gap"},{"kind":4,"label":"Go","caption":"Go","icon":"run"}]},"same")json"
                R"json(:true},"split":{"members":{"kind":6,"label":"","type":0,"attributes":[{"kind":0,"name":"left"},{"kin)json"
                R"json(d":0,"name":"right","margins":{"left":2,"top":0,"right":0,"bottom":0}}]},"same":true},"pageB":{"memb)json"
                R"json(ers":{"kind":0,"name":"b","label":""},"same":true}},"heard":["set Basel","change Basel"],"font":{"na)json"
                R"json(me":"Arial","size":12,"style":{"bold":true,"italic":false,"underline":false,"strikethrough":true}},")json"
                R"json(designProperties":0,"fontDesign":["name","size","style"],"fontChoices":"Default(Parent Font)","margi)json"
                R"json(nsDesign":["left=1","top=2%","right=0","bottom=0"]})json");
}
