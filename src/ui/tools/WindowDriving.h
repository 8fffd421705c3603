#pragma once
// Driving offscreen widgets from a program (the screenshot tool, benchmarks): the event loop
// kept running, mouse events sent.
#include <QApplication>
#include <QMouseEvent>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <functional>

namespace trevok::tools {

// Runs the event loop until done() holds; false after timeoutMs.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Keeps the event loop running for ms milliseconds, so replies are taken up.
inline void Settle(int ms) {
    RunUntil([] { return false; }, ms);
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace trevok::tools
