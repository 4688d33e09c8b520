#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstddef>
#include <string>
#include <string_view>

// Writing megabytes into fresh memory costs as much in page faults as in
// copying or decoding: huge pages, where the system grants them, take a fault
// per 2 MiB instead of one per 4 KiB.
void AdviseHugePages(void* memory, std::size_t size);

// A clipboard text decoded a piece at a time into characters exactly as it
// would be whole, so that decoding a piece overlaps the owner writing the
// next: a UTF-8 sequence that a piece cuts is decoded once the bytes that
// continue it have come. Latin-1 for STRING, else UTF-8, where a leading
// U+FEFF is part of the text and each malformed byte one U+FFFD, as Qt reads
// it.
class TTextDecoder {
 public:
  // Room for `size` bytes' worth of characters is made at once.
  TTextDecoder(bool latin1, std::size_t size);
  void Add(std::string_view piece);
  // The whole text, without the C string terminator some owners send along.
  QString Finish();

 private:
  std::size_t CutSequenceAtEnd(std::string_view bytes) const;
  void Decode(std::string_view bytes);

  const bool Latin1;
  QStringDecoder Decoder;
  QString Text;
  std::string Cut;
};
