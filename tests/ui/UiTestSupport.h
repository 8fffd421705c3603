#pragma once
// Helpers of the widget tests: a temporary directory for the language files, bounded
// waits that keep the event loop running, and a hand for modal boxes.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "device/TraceComPort.h"
#include "ui/classic/MainWindow.h"

namespace trevok::ui::testing {

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(bytes);
}

// Runs the event loop until pred holds or timeoutMs pass; returns pred's last value.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qSleep(2);
    }
    return true;
}

// Acts on the next modal widget that act takes (returns true for) as soon as it shows,
// from inside its own event loop. Stops looking after timeoutMs; Seen() tells whether
// one was taken.
class ModalHand {
public:
    explicit ModalHand(std::function<bool(QWidget*)> act, int timeoutMs = 10000)
        : act_(std::move(act)), deadline_(timeoutMs) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && act_(w)) {
                timer_.stop();
                seen_ = true;
            } else if (deadline_.hasExpired()) {
                // Never leave a test blocked in a box nobody answers.
                if (w) w->close();
                timer_.stop();
            }
        });
        timer_.start();
    }
    bool Seen() const { return seen_; }

private:
    std::function<bool(QWidget*)> act_;
    QDeadlineTimer deadline_;
    QTimer timer_;
    bool seen_ = false;
};

// Closes the next message box with OK, keeping its text and title.
struct MessageBoxCatcher {
    QString text, title;
    bool hasIcon = false;
    bool plainText = false;
    ModalHand hand{[this](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return false;
        text = box->text();
        plainText = box->textFormat() == Qt::PlainText;
        title = box->windowTitle();
        hasIcon = box->icon() != QMessageBox::NoIcon;
        // Closed from the event loop, after exec() has started.
        QTimer::singleShot(0, box, &QMessageBox::accept);
        return true;
    }};
};

// Counts the replies the window takes from the line, through its traffic tap: a test waits
// for them instead of for a while. A reply's step has run by the time it is counted here and
// the event loop gets back to the test.
class ReplyCounter {
public:
    explicit ReplyCounter(TForm1& form) : form_(form) {
        form.Traffic().SetSink([this](const std::string& line) {
            if (line.find("<- ") != std::string::npos) ++count_;
        });
    }
    ~ReplyCounter() { form_.Traffic().SetSink({}); }
    ReplyCounter(const ReplyCounter&) = delete;
    ReplyCounter& operator=(const ReplyCounter&) = delete;
    int Count() const { return count_; }
    // Waits until n replies have come in since the counter was made.
    bool WaitFor(int n, int timeoutMs = 15000) const {
        return WaitUntil([&] { return count_ >= n; }, timeoutMs);
    }

private:
    TForm1& form_;
    int count_ = 0;
};

// Connects the window to its Simulator entry and waits until the box has answered both
// identification queries.
inline bool ConnectSimulator(TForm1& form) {
    ReplyCounter replies(form);
    const TMainControls& c = FindMainControls(form);
    c.ComComboBox1->setCurrentIndex(c.ComComboBox1->findText("Simulator"));
    c.CNTBTN->click();
    return form.Link().IsOpen() && replies.WaitFor(2);
}

// A main window whose language files live in a directory of their own.
struct WindowRig {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;

    WindowRig() { Start(); }
    explicit WindowRig(const std::function<void(const QString& dir)>& prepare) {
        prepare(dir.path());
        Start();
    }
    void Start() { form = std::make_unique<TForm1>(dir.path().toStdString() + "/"); }
    QString Path(const char* name) const {
        return QDir(dir.path()).filePath(QString::fromLatin1(name));
    }
    TMainControls C() const { return FindMainControls(*form); }
};

}  // namespace trevok::ui::testing
