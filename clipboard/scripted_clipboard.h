#pragma once

#include "clipboard.h"

// A clipboard for the widget tests: what the program that owns it does is
// scripted, and what this program did to it is counted. A read returns at
// once, with what a real read ends with: a silent owner's read ends empty,
// as a real one does at its deadline.
class TScriptedClipboard final : public TClipboard {
 public:
  // How the clipboard's owner answers a read.
  enum class TOwner {
    Text,      // delivers its text
    NoText,    // holds no text: nothing, or only a picture
    Refuses,   // refuses every request, TARGETS included
    Silent,    // never answers
    TooLarge,  // offers more than MaxClipboardTextBytes
  };

  // Another program takes the clipboard.
  void Own(TOwner owner, const QString& text = QString()) {
    Owner = owner;
    Text = text;
    Start.clear();
  }

  QString ReadText(std::chrono::milliseconds timeout, const TShowTextStart& showStart) override {
    ++Reads;
    LastTimeout = timeout;
    if (!Start.isEmpty()) showStart(Start);
    return Owner == TOwner::Text ? Text : QString();
  }
  void WriteText(const QString& text) override {
    ++Writes;
    Own(TOwner::Text, text);
  }
  std::optional<QString> KeepText() override { return std::nullopt; }

  TOwner Owner = TOwner::NoText;
  QString Text;  // the owner's text, when it has one
  // What a read shows before it ends as the owner has it: the start of a
  // text that comes in pieces.
  QString Start;
  int Reads = 0;
  int Writes = 0;
  std::chrono::milliseconds LastTimeout{0};
};
