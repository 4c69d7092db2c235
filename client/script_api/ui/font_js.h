// The script classes `Margins`, `Font` and `FontStyle` over the native value classes of
// client/application/ui/attributes/ui_font.h, each with its hidden `__designProperties`.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterMarginsChain(Tv8Engine& engine);
void RegisterFontChain(Tv8Engine& engine);
void RegisterFontStyleChain(Tv8Engine& engine);

}  // namespace velmoran
