#include "x11_selection_owner.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// The text goes out in one property up to this size and by INCR in pieces
// of it beyond: the largest that every common reader takes (some stop at a
// few hundred KiB in one property), and one piece per requestor at a time in
// the server.
constexpr std::size_t MaxPiece = 256 << 10;

// Longer ATOM_PAIR lists in a MULTIPLE request are not read.
constexpr uint32_t MaxMultiplePairs = 64;

}  // namespace

TX11SelectionOwner::TX11SelectionOwner(TXcbClient& x)
    : X(x),
      Clipboard(x.Atom("CLIPBOARD")),
      Targets(x.Atom("TARGETS")),
      TimestampTarget(x.Atom("TIMESTAMP")),
      Multiple(x.Atom("MULTIPLE")),
      AtomPair(x.Atom("ATOM_PAIR")),
      Incr(x.Atom("INCR")),
      TextTargetAtoms([&x] {
        TTextTargetAtoms atoms{};
        std::transform(TextTargets.begin(), TextTargets.end(), atoms.begin(),
                       [&x](const TTextTarget& target) { return x.Atom(target.Name); });
        return atoms;
      }()),
      Piece(std::min(MaxPiece, MaxPropertyBytes(x.Connection()))),
      Current(std::make_shared<TText>(TText{std::make_shared<const std::string>(), std::nullopt})) {
}

TX11SelectionOwner::TTaken TX11SelectionOwner::Take(std::shared_ptr<const std::string> utf8,
                                                    std::optional<xcb_window_t> from) {
  Current = std::make_shared<TText>(TText{std::move(utf8), std::nullopt});
  const xcb_timestamp_t time = X.Timestamp();
  xcb_connection_t* c = X.Connection();
  // Checked and taken while no other client is served: the owner seen is
  // the one replaced, and the owner then seen ours, not a later one's.
  if (from) xcb_grab_server(c);
  TTaken taken = TTaken::NotOurs;
  if (!from || X.SameClient(X.SelectionOwner(Clipboard), *from)) {
    xcb_set_selection_owner(c, X.Window(), Clipboard, time);
    taken = X.SelectionOwner(Clipboard) == X.Window() ? TTaken::Taken : TTaken::Failed;
  }
  if (from) xcb_ungrab_server(c);
  xcb_flush(c);
  Owning = taken == TTaken::Taken;
  if (Owning) Since = time;
  return taken;
}

void TX11SelectionOwner::Serve(std::shared_ptr<const std::string> utf8) {
  Current = std::make_shared<TText>(TText{std::move(utf8), std::nullopt});
  Owning = true;
  Since = XCB_CURRENT_TIME;
}

void TX11SelectionOwner::Handle(const xcb_generic_event_t& event) {
  switch (EventType(event)) {
    case XCB_SELECTION_CLEAR:
      if (reinterpret_cast<const xcb_selection_clear_event_t&>(event).selection == Clipboard)
        Owning = false;
      break;
    case XCB_SELECTION_REQUEST:
      Answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      break;
    case XCB_PROPERTY_NOTIFY:
      Continue(reinterpret_cast<const xcb_property_notify_event_t&>(event));
      break;
    case XCB_DESTROY_NOTIFY:
      Forget(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
      break;
  }
}

// Refuses every request once the clipboard is no longer ours.
void TX11SelectionOwner::Answer(const xcb_selection_request_event_t& request) {
  // An obsolete requestor names no property; ICCCM says to use the target.
  const xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
  const bool written =
      Owning && request.selection == Clipboard &&
      (request.target == Multiple ? WriteMultiple(request.requestor, property)
                                  : Write(request.requestor, property, request.target));
  SendSelectionNotify(X.Connection(), request, written ? property : xcb_atom_t{XCB_ATOM_NONE});
}

// Writes what `target` asks for into the requestor's property; false for a
// target not offered.
bool TX11SelectionOwner::Write(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t target) {
  xcb_connection_t* c = X.Connection();
  if (target == Targets) {
    std::vector<xcb_atom_t> offered{Targets, TimestampTarget, Multiple};
    for (std::size_t i = 0; i < TextTargets.size(); ++i)
      if (TextTargets[i].Offered) offered.push_back(TextTargetAtoms[i]);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(offered.size()), offered.data());
    return true;
  }
  if (target == TimestampTarget) {
    if (Since == XCB_CURRENT_TIME) return false;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1,
                        &Since);
    return true;
  }
  const auto text = std::find(TextTargetAtoms.begin(), TextTargetAtoms.end(), target);
  if (text == TextTargetAtoms.end()) return false;
  const TTextTarget& kind = TextTargets[static_cast<std::size_t>(text - TextTargetAtoms.begin())];
  if (!kind.Offered) return false;
  Send(requestor, property, kind.Latin1 ? xcb_atom_t{XCB_ATOM_STRING} : target, kind.Latin1);
  return true;
}

// ICCCM's MULTIPLE: the property holds (target, property) pairs; each is
// converted as if asked for alone, and a pair that fails gets None for its
// property.
bool TX11SelectionOwner::WriteMultiple(xcb_window_t requestor, xcb_atom_t property) {
  xcb_connection_t* c = X.Connection();
  std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(
          c, xcb_get_property(c, 0, requestor, property, AtomPair, 0, MaxMultiplePairs * 2),
          nullptr),
      &std::free);
  if (!reply || reply->type != AtomPair || reply->format != 32) return false;
  const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
  std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply.get()) / 4);
  pairs.resize(pairs.size() / 2 * 2);
  for (std::size_t i = 0; i < pairs.size(); i += 2)
    if (pairs[i] == Multiple || pairs[i + 1] == XCB_ATOM_NONE ||
        !Write(requestor, pairs[i + 1], pairs[i]))
      pairs[i + 1] = XCB_ATOM_NONE;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, AtomPair, 32,
                      static_cast<uint32_t>(pairs.size()), pairs.data());
  return true;
}

const std::string& TX11SelectionOwner::Bytes(TText& text, bool latin1) {
  if (!latin1) return *text.Utf8;
  // STRING is Latin-1 (ICCCM): a character outside it becomes '?', as Qt
  // serves it.
  if (!text.Latin1)
    text.Latin1 = QString::fromUtf8(text.Utf8->data(), static_cast<qsizetype>(text.Utf8->size()))
                      .toLatin1()
                      .toStdString();
  return *text.Latin1;
}

void TX11SelectionOwner::Send(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                              bool latin1) {
  xcb_connection_t* c = X.Connection();
  const std::string& data = Bytes(*Current, latin1);
  if (data.size() <= Piece) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                        static_cast<uint32_t>(data.size()), data.data());
    return;
  }
  // INCR: each time the requestor deletes the property, the next piece.
  Forget(requestor, property);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &events);
  const auto size = static_cast<uint32_t>(std::min<std::size_t>(data.size(), UINT32_MAX));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, Incr, 32, 1, &size);
  Incremental.push_back({requestor, property, type, Current, latin1, 0});
}

// Sends the next piece once a requestor has taken the last one; the empty
// piece after the last ends the transfer.
void TX11SelectionOwner::Continue(const xcb_property_notify_event_t& event) {
  if (event.state != XCB_PROPERTY_DELETE) return;
  auto transfer = std::find_if(Incremental.begin(), Incremental.end(), [&](const TTransfer& t) {
    return t.Requestor == event.window && t.Property == event.atom;
  });
  if (transfer == Incremental.end()) return;
  const std::string& data = Bytes(*transfer->Text, transfer->Latin1);
  const std::size_t size = std::min(Piece, data.size() - transfer->Offset);
  xcb_change_property(X.Connection(), XCB_PROP_MODE_REPLACE, transfer->Requestor,
                      transfer->Property, transfer->Type, 8, static_cast<uint32_t>(size),
                      data.data() + transfer->Offset);
  transfer->Offset += size;
  if (size == 0) {
    const xcb_window_t requestor = transfer->Requestor;
    Incremental.erase(transfer);
    StopWatching(requestor);
  }
  xcb_flush(X.Connection());
}

void TX11SelectionOwner::Forget(xcb_window_t requestor, std::optional<xcb_atom_t> property) {
  std::erase_if(Incremental, [&](const TTransfer& t) {
    return t.Requestor == requestor && (!property || t.Property == *property);
  });
}

void TX11SelectionOwner::StopWatching(xcb_window_t requestor) {
  const bool busy = std::any_of(Incremental.begin(), Incremental.end(),
                                [&](const TTransfer& t) { return t.Requestor == requestor; });
  if (busy) return;
  const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(X.Connection(), requestor, XCB_CW_EVENT_MASK, &none);
}
