/*
 * Turns a shortcut's name, target and argument text into a launcher file. The argument text is
 * split into words, which are quoted again by the Exec key's rules and joined behind the target;
 * that line is then escaped a second time as a string value, so the two layers must keep this
 * order. The whole entry is composed before the atomic write begins.
 */
#include "platform/desktop_shortcut.h"

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/confined_path.h"
#include "platform/exception.h"
#include "platform/known_folders.h"

namespace velmoran {

namespace {

// A value of type string or localestring: the escapes the desktop entry format defines.
std::string EscapeValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  // A leading blank would be dropped by readers.
  if (!out.empty() && out.front() == ' ') out.replace(0, 1, "\\s");
  return out;
}

// One argument of the Exec key: quoted when it holds a reserved character, with the
// characters that quoting leaves special escaped; "%" doubled (field codes).
std::string ExecArgument(const std::string& arg) {
  static const std::string kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument needs the quotes too, or it would vanish between the blanks.
  bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos || arg.front() == '=';
  std::string out;
  for (char c : arg) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  return quote ? "\"" + out + "\"" : out;
}

// "/app" gives "/", while a bare name gives an empty text, for which DesktopEntryText leaves out
// the Path key.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The part from the last dot is replaced, so "a.tar.gz" becomes "a.tar.desktop"; a sole leading
// dot starts no extension, so ".tool" becomes ".tool.desktop".
std::string WithDesktopExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  return base + ".desktop";
}

std::string ShownName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a backslash is an escape if a quote follows; otherwise it is kept, as in
      // "C:\dir".
      if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
        word += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Setting inWord here lets "" yield an empty word, and a"b c"d the one word ab cd.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unclosed quote runs to the end of the text.
  if (inWord) words.push_back(word);
  return words;
}

std::string DesktopEntryText(const std::string& name, const std::string& target, const std::vector<std::string>& args) {
  std::string exec = ExecArgument(target);
  for (const std::string& arg : args) exec += " " + ExecArgument(arg);
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Version=1.0\n";
  text += "Name=" + EscapeValue(name.empty() ? target : name) + "\n";
  // The argument a$b is "a\$b" after quoting and "a\\$b" in the file, as readers undo the string
  // escapes before the quoting.
  text += "Exec=" + EscapeValue(exec) + "\n";
  const std::string folder = FolderOf(target);
  if (!folder.empty()) text += "Path=" + EscapeValue(folder) + "\n";
  text += "Terminal=false\n";
  return text;
}

std::string WriteDesktopShortcut(const std::string& location, const std::string& name, const std::string& target,
                                 const std::string& args) {
  // Checked before the extension is added: ".." would turn into "..desktop", which ConfinedPath
  // takes as an ordinary name.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    throw EArgumentException("The shortcut name \"" + name + "\" is no file name.");
  if (target.empty()) throw EArgumentException("The shortcut has no target.");
  const std::string folder = location.empty() ? KnownFolderPath(TKnownFolder::kfDesktop) : location;
  const std::string file = ConfinedPath(folder, WithDesktopExtension(name));
  // Launchers are readable and, as desktops ask of trusted launchers, executable.
  WriteFileAtomically(file, DesktopEntryText(ShownName(name), target, SplitCommandLine(args)), 0755);
  return file;
}

}  // namespace velmoran
