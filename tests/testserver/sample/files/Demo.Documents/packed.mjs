// Stored as a zip archive: the program unpacks it before it runs it.
export function packed() {
  return "unpacked";
}
