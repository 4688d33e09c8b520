#include "text_decoder.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

void AdviseHugePages(void* memory, std::size_t size) {
  constexpr std::uintptr_t HugePage = 2 << 20;
  const auto at = reinterpret_cast<std::uintptr_t>(memory);
  const auto begin = (at + HugePage - 1) & ~(HugePage - 1);
  const auto end = (at + size) & ~(HugePage - 1);
  if (begin < end) madvise(static_cast<char*>(memory) + (begin - at), end - begin, MADV_HUGEPAGE);
}

TTextDecoder::TTextDecoder(bool latin1, std::size_t size)
    : Latin1(latin1),
      // QString::fromUtf8 drops a leading U+FEFF, which is part of the text.
      Decoder(latin1 ? QStringConverter::Latin1 : QStringConverter::Utf8,
              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom) {
  Text.reserve(static_cast<qsizetype>(size));
  AdviseHugePages(Text.data(), size * sizeof(QChar));
}

void TTextDecoder::Add(std::string_view piece) {
  if (!Cut.empty()) {
    while (!piece.empty() && Cut.size() < 4 && IsContinuation(piece.front())) {
      Cut += piece.front();
      piece.remove_prefix(1);
    }
    if (piece.empty() && Cut.size() < 4) return;  // more may continue it
    Decode(Cut);
    Cut.clear();
  }
  const std::size_t cut = CutSequenceAtEnd(piece);
  Decode(piece.substr(0, piece.size() - cut));
  Cut = piece.substr(piece.size() - cut);
}

QString TTextDecoder::Finish() {
  Decode(Cut);
  Cut.clear();
  if (Text.endsWith(QChar(u'\0'))) Text.chop(1);
  return std::move(Text);
}

// How many bytes at the end start a UTF-8 sequence that needs more.
std::size_t TTextDecoder::CutSequenceAtEnd(std::string_view bytes) const {
  if (Latin1) return 0;
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if (IsContinuation(static_cast<char>(byte))) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

void TTextDecoder::Decode(std::string_view bytes) {
  const QByteArrayView input(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const qsizetype size = Text.size();
  Text.resize(size + Decoder.requiredSpace(input.size()));
  Text.truncate(Decoder.appendToBuffer(Text.data() + size, input) - Text.constData());
}
