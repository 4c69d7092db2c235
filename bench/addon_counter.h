// The script that loads an anchor addon (bench/addons/<addon>.cpp, built next to the
// benchmarks) with process.dlopen and keeps one new instance of its Counter class in a global.
#pragma once

#include <string>

inline std::u16string AddonCounter(const char16_t* global, const char* addon) {
  std::string path = std::string(VELMORAN_BENCH_DIR) + "/bench_addon_" + addon + ".node";
  std::u16string quoted;
  for (char c : path) {
    if (c == '\\' || c == '"') quoted += u'\\';
    quoted += static_cast<char16_t>(static_cast<unsigned char>(c));
  }
  return std::u16string(u"{ const m = { exports: {} }; process.dlopen(m, \"") + quoted + u"\"); globalThis." + global +
         u" = new m.exports.Counter(); }";
}
