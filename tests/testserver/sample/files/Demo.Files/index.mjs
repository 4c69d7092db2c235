// Works in the folder named by its arguments: combines and lists paths, writes a text in
// windows-1250 and reads it back, reads two lines one after the other, and calls native
// functions: cos of libm (by its rooted path) and two of the sample library (int[] and
// const char* arguments).
export class Files extends App {
  async run() {
    const { dir, libm, sample } = this.args;
    const path = io.path, file = io.file;
    const text = "\u017elu\u0165ou\u010dk\u00fd k\u016f\u0148";
    const encoded = path.join(dir, "texts\\cp1250.txt");
    file.write(encoded, text, { flags: "w", overwrite: true, encoding: "windows-1250" });
    file.write(path.join(dir, "lines.txt"), "first line\nsecond line\nthird line\n");
    const lines = new file(undefined, path.join(dir, "lines.txt"));
    const twoLines = [lines.readLine(), lines.readLine()];
    lines.close();
    const cos = new Library(libm).getMethod("cos", "cdecl", "double", "double");
    const native = new Library(sample);
    const sum = native.getMethod("sum_ints", "stdcall", "int", "int[]", "int");
    const length = native.getMethod("text_length", "stdcall", "int", "const char*");
    return {
      join: path.join("data", "sub\\notes.txt"),
      resolve: path.resolve("/srv/app/../data/./x.json"),
      ext: path.ext(encoded),
      list: path.readdir(dir).map((name) => path.fileName(name)).sort(),
      isDir: path.isDir(path.dir(encoded)),
      text: file.readText(encoded, { encoding: "windows-1250" }),
      bytes: file.size(encoded),
      lines: twoLines,
      cos: cos(0),
      sum: sum([1, 2, 3, 4], 4),
      length: length("Demo"),
    };
  }
}
