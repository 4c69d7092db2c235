// The sample converter of text files: "upper" writes the text in upper case.
export class txt {
  static formats = [{ format: ".upper", label: "Upper case" }];

  static async convert(fin, fout, format) {
    if (format !== "upper") throw new Error("txt cannot convert to " + format);
    io.file.write(fout, io.file.readText(fin).toUpperCase());
  }
}
