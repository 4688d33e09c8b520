#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <string>
#include <string_view>

// Asks the system to back the memory with huge pages where it grants them,
// so that filling a large fresh buffer takes fewer page faults. Advice only:
// the memory works the same without.
void AdviseHugePages(void* memory, std::size_t size);

// A clipboard text decoded a piece at a time into characters exactly as it
// would be whole, so that decoding a piece overlaps the owner writing the
// next: a UTF-8 sequence that a piece cuts is decoded once the bytes that
// continue it have come. Latin-1 for STRING, else UTF-8, where a leading
// U+FEFF is part of the text and each malformed byte one U+FFFD, as Qt reads
// it.
class TTextDecoder {
 public:
  // `size` is the bytes expected in all; room for their characters is made
  // at once, and grows when more come.
  TTextDecoder(bool latin1, std::size_t size);
  void Add(std::string_view piece);
  // The characters of the pieces so far, less a sequence cut at their end.
  const QString& Decoded() const { return Text; }
  // The whole text, without the C string terminator some owners send along;
  // call once, after the last Add.
  QString Finish();

 private:
  std::size_t CutSequenceAtEnd(std::string_view bytes) const;
  void Decode(std::string_view bytes);

  const bool Latin1;
  QStringDecoder Decoder;
  QString Text;
  std::string Cut;
};
