#pragma once

// What the benchmarks that drive Qt windows in their own process share.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>

template <typename T>
T* Child(QObject* root, const char* name) {
  T* child = root->findChild<T*>(QString::fromLatin1(name));
  if (!child) {
    std::fprintf(stderr, "no %s in the window\n", name);
    std::exit(2);
  }
  return child;
}

inline double TimeUs(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e3;
}

inline double TimeMs(const std::function<void()>& work) { return TimeUs(work) / 1e3; }

// One turn of the event loop: what is pending, paints included.
inline void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// Runs the event loop until `done` or the timeout; whether `done` came.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
  QElapsedTimer waited;
  waited.start();
  QTimer tick;  // wakes the wait below when nothing else does
  tick.start(20);
  while (!done()) {
    if (waited.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

inline void ShowAndWait(QWidget& window) {
  window.show();
  if (!RunUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); })) {
    std::fprintf(stderr, "the window was not shown\n");
    std::exit(2);
  }
  Settle();
}
