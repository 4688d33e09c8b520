#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

// Handed the start of a text whose rest is still on its way, to show
// meanwhile: the read returns only once the text is whole, however long the
// owner takes.
using TShowTextStart = std::function<void(const QString& start)>;

// The system clipboard's plain text, as the main window uses it.
class TClipboard {
 public:
  virtual ~TClipboard() = default;

  // The clipboard's text, whole. Empty when the clipboard holds no text, when
  // its owner refuses, fails or has not delivered within `timeout`, and when
  // the text is larger than MaxClipboardTextBytes. While a long text is
  // still coming, `showStart` may be called once with its first piece's
  // characters; the read may still end empty after that.
  virtual QString ReadText(std::chrono::milliseconds timeout, const TShowTextStart& showStart) = 0;
  // Replaces everything on the clipboard. An empty text stays an empty text,
  // not "no text": other programs then paste nothing rather than something old.
  virtual void WriteText(const QString& text) = 0;
  // Called once the event loop has ended: where the text would end with this
  // program, hands it to something that outlives it. Returns the step that
  // failed when our text is lost; nothing when it is kept, or was not ours.
  virtual std::optional<QString> KeepText() = 0;
};

// The longest a read of another program's clipboard text may take, whole
// transfer included, however the owner behaves: silent, slow, or trickling
// its text without end.
inline constexpr std::chrono::milliseconds ClipboardReadDeadline{5000};

// A larger text is not read: an owner may send gigabytes within the deadline.
inline constexpr std::size_t MaxClipboardTextBytes = std::size_t{64} << 20;

// The clipboard of the platform Qt runs on: X11 (xcb) has one of its own,
// anything else (Wayland, offscreen) Qt's QClipboard. Call once the
// QGuiApplication exists.
std::unique_ptr<TClipboard> CreateClipboard();
