#pragma once
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace trevok {
class TTrafficLog;
}

namespace trevok::ui {

class TForm1;

// View > Traffic: every frame sent and received since connect, with the time since connect,
// the direction, the frame as text and what it means; newest at the bottom, the last 10,000
// lines kept. The frames are kept as bytes in the log and made text only while it is open.
class TTrafficWindow : public QWidget {
public:
    static constexpr int kMaxLines = 10000;

    TTrafficWindow(TForm1& form, TTrafficLog& log, QWidget* parent);
    ~TTrafficWindow() override;

    QPlainTextEdit& Lines() { return *lines_; }
    QPushButton& ClearButton() { return *clear_; }
    QPushButton& SaveButton() { return *save_; }
    void SetCaptions(const QString& title, const QString& clear, const QString& save);
    // Writes the lines to path in one piece; false with the reason in error.
    bool SaveTo(const QString& path, QString& error);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TForm1& form_;
    TTrafficLog& log_;
    QPlainTextEdit* lines_;
    QPushButton* clear_;
    QPushButton* save_;
};

}  // namespace trevok::ui
