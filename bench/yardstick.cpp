// The yardstick for start-up: a bare Qt 6 window of the main window's shape,
// with the same three menus and a tab widget of four pages, at the same size
// and position, and on the first page the TITLE page's Japanese line in its
// design font, which any program showing that line must load. What markquill
// spends beyond this is its own. Built with PLAIN_FLOOR, without the line.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral(
      "XHTML作成支援ソフト「MARKQUILL for XHTML1.1 / CSS1」 Ver." MARKQUILL_VERSION));
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                        Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);

  QMenu* file = window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  file->addAction(QStringLiteral("終了(&Q)"), QKeySequence(Qt::Key_F10), &window,
                  &QMainWindow::close);
  QMenu* view = window.menuBar()->addMenu(QStringLiteral("表示(&V)"));
  QAction* front = view->addAction(QStringLiteral("常に手前に表示(&F)"));
  front->setCheckable(true);
  front->setChecked(true);
  view->addSeparator();
  for (const char* page : {"TITLE", "HEADER", "TAG/CSS", "CLIPBOARD"})
    view->addAction(QString::fromLatin1(page));
  QMenu* help = window.menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  help->addAction(QStringLiteral("ヘルプ(&H)"), QKeySequence(Qt::Key_F1));

  auto* central = new QWidget(&window);
  auto* pages = new QTabWidget(central);
  pages->setGeometry(6, 0, 780, 113);
  for (const char* page : {"TITLE", "HEADER", "TAG/CSS", "CLIPBOARD"})
    pages->addTab(new QWidget, QString::fromLatin1(page));
#ifndef PLAIN_FLOOR
  // The design's face as it resolves here, bold, 16 pixels high.
  auto* line = new QLabel(QStringLiteral("XHTML作成支援ソフト"), pages->widget(0));
  QFont font;
  font.setFamilies({QStringLiteral("IPAPGothic")});
  font.setBold(true);
  font.setPixelSize(16);
  line->setFont(font);
  line->move(8, 8);
  line->adjustSize();
#endif
  window.setCentralWidget(central);

  window.resize(800, 164);
  window.move(0, 0);
  window.show();
  return QApplication::exec();
}
