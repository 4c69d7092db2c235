// The sample application Demo.Layout run by the program: it builds editor attributes from
// dictionaries (the reader's edge cases among them), writes their script text, evaluates it
// again and compares, records what the value handlers hear and reads design properties.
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

TEST(LayoutSample, BuildsWritesAndRebuildsAttributes) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Layout", "{}");
  test::ExpectEnded(*run, 0);
  // Every edge case of the reader, the texts written, each rebuilt to the same text, the value
  // handlers heard once, design properties (none outside developer mode; fonts and margins
  // in every mode).
  EXPECT_EQ(run->Result(), std::string(kBom) +
                R"json({"cases":{"kindOnly":"Error: new Attribute(...) cannot be called with these arguments.","kindCaption)json"
                R"json(":[1,"Address"],"kindSeven":"Error: Attribute's 'kind' property type is invalid.","kindText":1,"pane)json"
                R"json(lOfField":1,"nameOnly":[13,true,true],"labelTrue":"","labelFalse":true,"numberValue":2,"valuesType":)json"
                R"json(13,"getterWins":"f1","dblClick":"function","marginsLeft":[2,0],"activePage":1,"command":"Error: Attr)json"
                R"json(ibuteCommand.command property must be a function!","emptyCommand":1,"valueList":2,"image":4,"noImage)json"
                R"json(":"Error: new AttributeImage(...) cannot be called with these arguments."},"texts":{"city":{"text":")json"
                R"json(new Attribute( { name: 'city', label: `City`, labelWidth: 1.5, labelSuffix: '\\':\\' + boom()', defa)json"
                R"json(ultValue: `Bern`, undefinedText: 'none`${x}`', hint: `Where \\`you\\` live`, labelAlignment: Alignme)json"
                R"json(nt.Center, width: '20ch', margins: 4, font: { name: 'Arial', size: 12, style: { bold: true } }, valu)json"
                R"json(es: [\r\n  new AttributeValue( 'Bern', '', '' ), \r\n  new AttributeValue( 'Basel', '', '' ), \r\n  )json"
                R"json(new AttributeValue( 'Zug', 'Zug ZG', '' )\r\n], setValue: (a, value) => heard.push(\"set \" + value))json"
                R"json( } )","same":true},"logo":{"text":"new AttributeImage( { name: 'logo', imageKind: ImageKind.File, im)json"
                R"json(age: 'C:/img/a.png' } )","same":true},"sheet":{"text":"new AttributeSheet( { name: 'pages', activePa)json"
                R"json(ge: 1 }, [\r\n  new Attribute( { name: 'a', label: `A` } ), \r\n  new Attribute( { name: 'c', label:)json"
                R"json( false } )\r\n] )","same":true},"panel":{"text":"new AttributePanel( { caption: `Address`, border: f)json"
                R"json(alse, headerBackground: 'Red' }, [\r\n  new Attribute( { name: 'city', label: `City`, labelWidth: 1.)json"
                R"json(5, labelSuffix: '\\':\\' + boom()', defaultValue: `Bern`, undefinedText: 'none`${x}`', hint: `Where )json"
                R"json(\\`you\\` live`, labelAlignment: Alignment.Center, width: '20ch', margins: 4, font: { name: 'Arial',)json"
                R"json( size: 12, style: { bold: true } }, values: [\r\n    new AttributeValue( 'Bern', '', '' ), \r\n    n)json"
                R"json(ew AttributeValue( 'Basel', '', '' ), \r\n    new AttributeValue( 'Zug', 'Zug ZG', '' )\r\n  ], setV)json"
                R"json(alue: (a, value) => heard.push(\"set \" + value) } ), \r\n  new AttributeSpace( { text: `gap` } ), \)json"
                R"json(r\n  new AttributeButton( { caption: `Go`, icon: 'run', shortcut: 'Ctrl+G' } )\r\n] )","same":true},)json"
                R"json("split":{"text":"new AttributeHorizontalSplit( [\r\n  new Attribute( { name: 'left', label: false } )json"
                R"json(), \r\n  new Attribute( { name: 'right', label: false, margins: { left: 2, top: 0, right: 0, bottom:)json"
                R"json( 0 } } )\r\n] )","same":true},"pageB":{"text":"new Attribute( { name: 'b', label: `` } )","same":tru)json"
                R"json(e}},"heard":["set Basel","change Basel"],"font":"name: 'Arial', size: 12, style: { bold: true, strik)json"
                R"json(ethrough: true }","designProperties":0,"fontDesign":["name","size","style"],"fontChoices":"Default(P)json"
                R"json(arent Font)","marginsDesign":["left=1","top=2%","right=0","bottom=0"]})json");
}
