#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11_selection.h"
#include "xcb_client.h"

// Our text as the X11 clipboard, served as ICCCM asks of an owner: TARGETS,
// TIMESTAMP, MULTIPLE and the text targets, and a text larger than a piece by
// INCR, in pieces every reader takes whole. The running program, on Qt's
// connection, and the keeper after it, on its own, serve through this, so
// that every reader gets the same answer from either.
class TX11SelectionOwner {
 public:
  explicit TX11SelectionOwner(TXcbClient& x);

  enum class TTaken {
    // The clipboard is ours, with the text.
    Taken,
    // Not taken: another program's since `from`'s.
    NotOurs,
    // The server gave it to no one, or to a later time than ours.
    Failed,
  };
  // Makes `utf8`, which is shared, the clipboard's text. With `from`, any resource id of
  // another connection, only while that connection owns the clipboard,
  // checked and taken at once as other programs see it. Transfers begun
  // before go on with the text they began with.
  TTaken Take(std::shared_ptr<const std::string> utf8,
              std::optional<xcb_window_t> from = std::nullopt);

  // Answers for `utf8` as the clipboard's text, which another part of this
  // connection's client owns (Qt), and took at a time we do not know: a
  // TIMESTAMP asked for within MULTIPLE is refused.
  void Serve(std::shared_ptr<const std::string> utf8);

  // Handles an event of the connection: requests, the transfers' progress,
  // and another program taking the clipboard. Others are ignored.
  void Handle(const xcb_generic_event_t& event);

  bool Owns() const { return Owning; }
  // The INCR transfers whose requestors have not yet taken their last piece.
  std::size_t Transfers() const { return Incremental.size(); }

 private:
  struct TText {
    std::shared_ptr<const std::string> Utf8;
    std::optional<std::string> Latin1;
  };
  struct TTransfer {
    xcb_window_t Requestor;
    xcb_atom_t Property;
    xcb_atom_t Type;
    std::shared_ptr<TText> Text;
    bool Latin1;
    std::size_t Offset;
  };
  using TTextTargetAtoms = std::array<xcb_atom_t, TextTargets.size()>;

  void Answer(const xcb_selection_request_event_t& request);
  bool Write(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target);
  bool WriteMultiple(xcb_window_t requestor, xcb_atom_t property);
  void Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, bool latin1);
  void Continue(const xcb_property_notify_event_t& event);
  void Forget(xcb_window_t requestor, std::optional<xcb_atom_t> property = std::nullopt);
  void StopWatching(xcb_window_t requestor);
  static const std::string& Bytes(TText& text, bool latin1);

  TXcbClient& X;
  const xcb_atom_t Clipboard;
  const xcb_atom_t Targets;
  const xcb_atom_t TimestampTarget;
  const xcb_atom_t Multiple;
  const xcb_atom_t AtomPair;
  const xcb_atom_t Incr;
  const TTextTargetAtoms TextTargetAtoms;
  const std::size_t Piece;
  std::shared_ptr<TText> Current;
  bool Owning = false;
  xcb_timestamp_t Since = XCB_CURRENT_TIME;
  std::vector<TTransfer> Incremental;
};
