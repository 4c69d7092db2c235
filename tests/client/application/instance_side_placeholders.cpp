// Stand-ins for the instance side of TApplication (launching, events, closing), which
// these tests never reach but whose virtual members the class needs to link. They are
// weak: where the application library defines a member, its definition is the one used.
// MakeStrong and MakeWeak count on the object as an instance without a script engine does.
#include "client/application/application.h"

namespace velmoran {

#define VELMORAN_PLACEHOLDER [[gnu::weak]]

VELMORAN_PLACEHOLDER RefPtr<IApplication> TApplication::NewAppInstance(IApplicationArguments*, bool) { return nullptr; }
VELMORAN_PLACEHOLDER Variant TApplication::NewAppInstanceAsync(IApplicationArguments*, bool) { return {}; }
VELMORAN_PLACEHOLDER RefPtr<IApplication> TApplication::IDE() { return nullptr; }
VELMORAN_PLACEHOLDER void TApplication::Run(TSuccessCallback<Variant>, TErrorCallback) {}
VELMORAN_PLACEHOLDER void TApplication::Compile() {}
VELMORAN_PLACEHOLDER Variant TApplication::Call(const std::string&, const std::vector<Variant>&) { return {}; }
VELMORAN_PLACEHOLDER Variant TApplication::Get(const std::string&) { return {}; }
VELMORAN_PLACEHOLDER TCommandArray TApplication::Commands() { return {}; }
VELMORAN_PLACEHOLDER TCommandArray TApplication::InstanceCommands() { return {}; }
VELMORAN_PLACEHOLDER void TApplication::MakeStrong() { Tv8Object::MakeStrong(); }
VELMORAN_PLACEHOLDER void TApplication::MakeWeak() { Tv8Object::MakeWeak(); }
VELMORAN_PLACEHOLDER Variant TApplication::KeyDown(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER bool TApplication::KeyDown(const TKeyEventArg&, TSuccessCallback<bool>, TErrorCallback) {
  return false;
}
VELMORAN_PLACEHOLDER Variant TApplication::Activate(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER bool TApplication::Activate(TUIView*, TSuccessCallbackNoValue, TErrorCallback) { return false; }
VELMORAN_PLACEHOLDER Variant TApplication::Close(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER Variant TApplication::Click(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER bool TApplication::Click(const TMouseEventArg&, TSuccessCallbackNoValue, TErrorCallback) {
  return false;
}
VELMORAN_PLACEHOLDER Variant TApplication::DblClick(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER bool TApplication::DblClick(const TMouseEventArg&, TSuccessCallbackNoValue, TErrorCallback) {
  return false;
}
VELMORAN_PLACEHOLDER Variant TApplication::ContextMenu(Tv8Object*) { return {}; }
VELMORAN_PLACEHOLDER TCommandArray TApplication::ContextMenu(const TMouseEventArg&) { return {}; }
VELMORAN_PLACEHOLDER bool TApplication::Close(TApplicationCloseCallback, TApplicationDontCloseCallback,
                                               TErrorCallback) {
  return true;
}
VELMORAN_PLACEHOLDER void TApplication::ForceClose() {}

}  // namespace velmoran
