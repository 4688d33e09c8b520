// Key presses on KDE's compositor, for the end-to-end tests: no keyboard
// reaches a native Wayland window of a headless compositor, and KWin has no
// virtual-keyboard protocol, but it has its own fake input (the compositor
// must let this client in: KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
//
//   kwin_fake_keys CHORD...
//
// presses each chord in turn, keys as Linux input event codes joined by '+'
// (29+42+15 is Ctrl+Shift+Tab). Exits with 1 when the compositor offers no
// fake input that can press keys.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

// Version 4 brought keyboard_key.
constexpr uint32_t KeyboardVersion = 4;

org_kde_kwin_fake_input* fakeInput;

void Global(void* /*data*/, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
      version >= KeyboardVersion)
    fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, KeyboardVersion));
}

void GlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{Global, GlobalRemove};

std::vector<uint32_t> Codes(const std::string& chord) {
  std::vector<uint32_t> codes;
  std::istringstream keys(chord);
  for (std::string key; std::getline(keys, key, '+');)
    codes.push_back(static_cast<uint32_t>(std::stoul(key)));
  return codes;
}

}  // namespace

int main(int argc, char* argv[]) {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "kwin_fake_keys: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (!fakeInput) {
    std::fprintf(stderr, "kwin_fake_keys: no org_kde_kwin_fake_input of version %u\n",
                 KeyboardVersion);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "markquill tests", "keys for the tests");
  for (int i = 1; i < argc; ++i) {
    const std::vector<uint32_t> codes = Codes(argv[i]);
    for (const uint32_t code : codes)
      org_kde_kwin_fake_input_keyboard_key(fakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    for (std::size_t k = codes.size(); k-- > 0;)
      org_kde_kwin_fake_input_keyboard_key(fakeInput, codes[k], WL_KEYBOARD_KEY_STATE_RELEASED);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  org_kde_kwin_fake_input_destroy(fakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return 0;
}
