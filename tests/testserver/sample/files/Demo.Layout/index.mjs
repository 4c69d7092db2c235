// Builds editor attributes of every kind from dictionaries (with the reader's edge cases),
// writes their script text, evaluates that text again and compares the rebuilt attribute's
// text with the first one; records what the value handlers hear; reads the design
// properties (empty outside developer mode; fonts and margins answer in every mode).
const attempt = (make) => {
  try {
    return make();
  } catch (e) {
    return "Error: " + e.message;
  }
};

// The script text of an attribute, and whether evaluating it gives the same text again.
const roundTrip = (attribute) => {
  const text = attribute.__javascriptCode();
  const again = (0, eval)(text).__javascriptCode();
  return { text, same: again === text };
};

export class Layout extends App {
  run() {
    const heard = [];
    const city = new Attribute({
      name: "city",
      label: "City",
      labelSuffix: "':' + boom()",
      undefinedText: "none`${x}`",
      labelAlignment: Alignment.Center,
      width: "20ch",
      labelWidth: 1.5,
      values: ["Bern", "Basel", 5, { value: "Zug", label: "Zug ZG" }],
      margins: 4,
      font: { name: "Arial", size: 12, style: { bold: true } },
      hint: "Where `you` live",
      defaultValue: "Bern",
      setValue: (a, value) => heard.push("set " + value),
      change: (a, value) => heard.push("change " + value),
    });
    city.value = "Basel";
    city.value = "Basel";  // the same value: nobody hears it
    const texts = { city: roundTrip(city) };  // before it joins the panel, at the top level

    const logo = new AttributeImage({ kind: 5, name: "logo", imageKind: 2, image: "C:\\img\\a.png" });
    const pageA = new Attribute({ name: "a", label: "A" });
    const pageB = new Attribute({ name: "b", label: true });
    const sheet = new AttributeSheet({ kind: 2, name: "pages", pages: [pageA, { name: "c" }], activePageIndex: 1 });
    const panel = new AttributePanel({ kind: 1, caption: "Address", border: false, headerBackground: "Red" },
                                     [city, { kind: 3, text: "gap" }, { kind: 4, caption: "Go", icon: "run", shortcut: "Ctrl+G" }]);
    const split = new AttributeHorizontalSplit([{ name: "left" }, { name: "right", margins: { left: 2 } }]);

    const cases = {
      kindOnly: attempt(() => new Attribute({ kind: 1 }).kind),
      kindCaption: attempt(() => { const p = new Attribute({ kind: 1, caption: "Address" }); return [p.kind, p.label]; }),
      kindSeven: attempt(() => new Attribute({ kind: 7, name: "x" }).kind),
      kindText: attempt(() => new AttributePanel({ kind: "1", name: "x" }).kind),
      panelOfField: attempt(() => new AttributePanel({ kind: 0, name: "p" }).kind),
      nameOnly: attempt(() => { const a = new Attribute({ name: "a" }); return [a.type, a.value === undefined, a.label === undefined]; }),
      labelTrue: attempt(() => new Attribute({ name: "a", label: true }).label),
      labelFalse: attempt(() => new Attribute({ name: "a", label: false }).label === undefined),
      numberValue: attempt(() => new Attribute({ name: "n", value: 5 }).type),
      valuesType: attempt(() => new Attribute({ name: "c", values: ["x", "y"] }).type),
      getterWins: attempt(() => new Attribute({ getValue: () => "f1", value: () => "f2" }).value),
      dblClick: attempt(() => typeof new Attribute({ name: "d", dblClick: () => 1 }).dblClick(() => 2)),
      marginsLeft: attempt(() => { const m = new Attribute({ name: "x", margins: { left: 2 } }).margins; return [m.left, m.top]; }),
      activePage: attempt(() => new AttributeSheet({ kind: 2, pages: [pageA, pageB], activePageIndex: pageB }).activePageIndex),
      command: attempt(() => new Attribute({ name: "x", commands: [{ label: "Print" }] }).kind),
      emptyCommand: attempt(() => new Attribute({ name: "x", commands: [{}] }).commands.length),
      valueList: attempt(() => new AttributeValues(["a", 5, { value: 1, label: "one" }]).length),
      image: attempt(() => new AttributeImage({ name: "none" }).imageKind),
      noImage: attempt(() => new AttributeImage(5).kind),
    };

    for (const [key, attribute] of Object.entries({ logo, sheet, panel, split, pageB }))
      texts[key] = roundTrip(attribute);
    const font = new Font("Arial", 12, "red", new FontStyle(true, false, false, true));

    return {
      cases,
      texts,
      heard,
      font: font.__javascriptCode(),
      designProperties: city.__designProperties().length,
      fontDesign: font.__designProperties().map((p) => p.name),
      fontChoices: font.__designProperties()[0].values[0].label,
      marginsDesign: new Margins(1, "2%").__designProperties().map((p) => p.name + "=" + p.value),
    };
  }
}
