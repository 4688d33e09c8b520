// Another program reading the clipboard, as a Qt 6 program does: writes the
// clipboard's text to stdout as UTF-8.
#include <QClipboard>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
  const QGuiApplication app(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  const auto size = static_cast<std::size_t>(text.size());
  return std::fwrite(text.constData(), 1, size, stdout) == size ? 0 : 1;
}
