// Builds editor attributes of every kind from dictionaries (with the reader's edge cases),
// reads each back through its members into a dictionary, builds it again from that
// dictionary and compares what the rebuilt attribute reads; records what the value handlers
// hear; reads the design properties (empty outside developer mode; fonts and margins answer
// in every mode).
const attempt = (make) => {
  try {
    return make();
  } catch (e) {
    return "Error: " + e.message;
  }
};

// The entries of a list with a length and indexed access.
const items = (list) => {
  const out = [];
  for (let i = 0; i < list.length; i++) out.push(list[i]);
  return out;
};

const fontOf = (f) => ({
  name: f.name,
  size: f.size,
  style: { bold: f.style.bold, italic: f.style.italic, underline: f.style.underline, strikethrough: f.style.strikethrough },
});

// The members an attribute's class has of these, read as they are.
const plainMembers = [
  "name", "label", "caption", "text", "labelWidth", "labelAlignment", "labelSuffix", "labelStyled", "status",
  "undefinedText", "buttonsAlwaysVisible", "changeOnTyping", "hint", "type", "width", "height", "defaultValue",
  "readOnly", "visible", "enabled", "expanded", "background", "foreground", "alignment", "formatDisplay",
  "formatEdit", "header", "headerBackground", "border", "borderColor", "gridLines", "activePageIndex", "icon",
  "image", "imageKind", "proportional", "stretch", "transparent",
];

// Everything of an attribute that a dictionary can carry: its kind, its plain members, its
// margins, font, possible values, value setter and child lists.
const membersOf = (a) => {
  const m = { kind: a.kind };
  for (const key of plainMembers) if (key in a) m[key] = a[key];
  const margins = a.margins;
  m.margins = { left: margins.left, top: margins.top, right: margins.right, bottom: margins.bottom };
  m.font = fontOf(a.font);
  if (a.values) m.values = items(a.values).map((v) => ({ value: v.value, label: v.label, icon: v.icon }));
  if (a.setValue) m.setValue = a.setValue;
  if (a.attributes) m.attributes = items(a.attributes).map(describe);
  if (a.subattributes) m.subattributes = items(a.subattributes).map(describe);
  return m;
};

// A dictionary as text, its functions shown by their kind.
const shown = (m) => JSON.stringify(m, (key, value) => (typeof value === "function" ? "function" : value));

// The members in which the attribute differs from a new one of its class, and always its
// kind: a dictionary that builds the attribute again.
const describe = (a) => {
  const fresh = membersOf(new a.constructor({ name: "" }));
  const m = membersOf(a);
  const out = { kind: m.kind };
  for (const key of Object.keys(m))
    if (key !== "kind" && shown(m[key]) !== shown(fresh[key])) out[key] = m[key];
  return out;
};

// An attribute's dictionary, and whether the attribute built from it reads the same.
const roundTrip = (attribute) => {
  const members = describe(attribute);
  const again = describe(new attribute.constructor(members));
  return { members: JSON.parse(shown(members)), same: shown(again) === shown(members) };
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
      font: fontOf(font),
      designProperties: city.__designProperties().length,
      fontDesign: font.__designProperties().map((p) => p.name),
      fontChoices: font.__designProperties()[0].values[0].label,
      marginsDesign: new Margins(1, "2%").__designProperties().map((p) => p.name + "=" + p.value),
    };
  }
}
