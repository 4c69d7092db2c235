// Uses script members that keep, share or refuse what they are given: an attribute's value
// getter and setter given as plain objects (kept as they are; reading or writing the value
// then fails, a refused write leaving the value as it was, and only a value that is no
// object clears them), a font read from a plain object that takes
// the style object it names as its own, the files of a folder listed with names that begin
// with ".", a native library that cannot be loaded, and a join whose sides name fields
// without their class.
import { Customer } from "class:Customer";
import { Order } from "class:Order";

const attempt = (make) => {
  try {
    return make();
  } catch (e) {
    return "Error: " + e.message;
  }
};

export class Members extends App {
  run() {
    const { dir } = this.args;
    const path = io.path, file = io.file;

    const handlers = { note: "no function" };
    const valued = new Attribute({ name: "valued" });
    valued.getValue = handlers;
    valued.setValue = handlers;
    const kept = [valued.getValue === handlers, valued.setValue === handlers];
    const read = attempt(() => valued.value);
    valued.getValue = 5;
    const written = attempt(() => (valued.value = 1));
    valued.setValue = "text";
    const cleared = [valued.getValue, valued.setValue, valued.value];

    const style = new FontStyle(true, false, false, false);
    const styled = new Attribute({ name: "styled", font: { name: "Arial", style } });
    style.italic = true;
    const font = { shared: styled.font.style === style, italic: styled.font.style.italic };

    file.write(path.join(dir, ".env"), "x");
    file.write(path.join(dir, "a.txt"), "x");
    const names = (pattern) => path.readdir(dir, pattern).map((name) => path.fileName(name)).sort();
    const listed = { all: names(), star: names("*"), txt: names("*.txt") };

    const library = attempt(() => new Library(path.join(dir, "missing"))).split(dir).join("<dir>");

    const joined = Order.join(Customer).on("CUSTOMER", "ID").select(Order.name.as("orderName"));
    const refused = attempt(() => Order.join(Customer).on("Order.CUSTOMER", "ID"));

    return { kept, read, written, cleared, font, listed, library, joined: joined.length > 0, refused };
  }
}
