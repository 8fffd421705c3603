#pragma once
// A window face with no window behind it: menus of its own, the 22 values in an array, a
// port that is open when the test says so, and operations that are only recorded. The fast
// place to test what a feature does with what the window gives it.
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/TrafficLog.h"
#include "i18n/Language.h"
#include "setting/AlignSetting.h"
#include "ui/features/FeatureHost.h"

namespace trevok::ui::testing {

// What an operation asks of the runner, written down; a real-time move lands in `box`, the
// values an emulated box would show.
class RecordingDriver final : public IOperationDriver {
public:
    RecordingDriver() { box = SnapshotValues(setting); }
    TAlignSetting& Setting() override { return setting; }
    bool SingleOutput() const override { return false; }
    void StartRead(int index) override { calls.push_back("read " + std::to_string(index)); }
    void StartCheckedRead(int index) override {
        calls.push_back("checked read " + std::to_string(index));
    }
    void StartWrite(int index) override { calls.push_back("write " + std::to_string(index)); }
    void StartReset(int index) override { calls.push_back("reset " + std::to_string(index)); }
    void SelectIndex(int index) override { calls.push_back("select " + std::to_string(index)); }
    void SendLive(Field f) override {
        calls.push_back("live " + std::string(FieldName(f)));
        box[static_cast<std::size_t>(ToIndex(f))] = setting.GetValue(f);
        shiftWhileLive.push_back(setting.ShiftMode);
    }
    void Progress(const TOperationProgress&) override {}
    void Finish(TOperationResult result) override { finished = std::move(result); }

    TAlignSetting setting;
    TFieldValues box{};
    std::vector<std::string> calls;
    std::vector<std::array<bool, kOutputCount>> shiftWhileLive;
    std::optional<TOperationResult> finished;
};

class FakeFeatureHost final : public IFeatureHost {
public:
    struct TStarted {
        QString name;
        std::unique_ptr<TBoxOperation> op;
        ResultHandler done;
        QString undoStep;
    };

    FakeFeatureHost() : language_(dir_.path().toStdString() + "/") {
        for (QMenu* m : {&file_, &box_, &view_}) m->setParent(&parent_, Qt::Popup);
        // File ends with a separator and Quit, as the window's does.
        file_.addSeparator();
        file_.addAction(QStringLiteral("Quit"));
    }

    QString Text(TExtraCaption id) const override {
        return QString::fromStdU16String(EnglishExtraCaptions().at(
            static_cast<std::size_t>(static_cast<int>(id) - kFirstExtraCaption)));
    }
    const TLanguage& Language() const override { return language_; }
    QMenu& Menu(TMenuPlace place) override {
        return place == TMenuPlace::File ? file_ : place == TMenuPlace::View ? view_ : box_;
    }
    QWidget& DialogParent() override { return parent_; }
    void ShowMessage(const QString& text) override { messages.push_back(text); }
    void ShowError(const QString& text) override { errors.push_back(text); }
    void OnStateChange(std::function<void()> changed) override {
        listeners_.push_back(std::move(changed));
    }
    // What the window does when a port opens or closes, an operation starts or ends.
    void StateChanged() {
        for (const auto& l : listeners_) l();
    }

    TFieldValues Values() const override { return values; }
    void PutBack(const TFieldValues& v, const QString& step) override {
        values = v;
        putBackSteps.push_back(step);
    }
    int SelectedIndex() const override { return selected; }
    void SelectIndex(int index) override { selected = index; }

    bool BoxReady() const override { return portOpen && started.empty() && !realTime; }
    bool PortOpen() const override { return portOpen; }
    bool RealTimeOn() const override { return realTime; }
    bool ConnectTo(const QString& port) override {
        connectedTo.push_back(port);
        portOpen = connectOpens;
        return portOpen;
    }
    QString ConnectedPort() const override { return QStringLiteral("/dev/ttyFAKE0"); }
    TBoxIdentity Identity() const override { return identity; }
    std::string SystemFilePath() const override { return language_.SystemFilePath(); }
    camera::TWallFeed EmulatedWall() const override { return wall; }
    TTrafficLog& TrafficLog() override { return log; }

    TStartResult Start(const QString& name, std::unique_ptr<TBoxOperation> op, ResultHandler done,
                       const QString& undoStep) override {
        if (!portOpen) return {TRefusal::NoPort};
        if (refusal) return {refusal};
        started.push_back({name, std::move(op), std::move(done), undoStep});
        // Begun at once on the recording driver; one that finishes in Begin ends here.
        started.back().op->Begin(driver);
        if (driver.finished) {
            const TOperationResult r = *std::exchange(driver.finished, std::nullopt);
            Finish(r);
        }
        return {};
    }
    void AddWriteGate(TWriteGate gate) override { gates.push_back(std::move(gate)); }

    // Ends the oldest operation still running with r.
    void Finish(const TOperationResult& r) {
        ended.push_back(std::move(started.front()));
        started.erase(started.begin());
        if (ended.back().done) ended.back().done(r);
    }

    TFieldValues values{};
    int selected = 1;
    bool portOpen = false;
    bool realTime = false;
    bool connectOpens = true;
    std::optional<TRefusal> refusal;
    TBoxIdentity identity;
    camera::TWallFeed wall;
    trevok::TTrafficLog log;
    std::vector<QString> messages, errors, putBackSteps, connectedTo;
    std::vector<TStarted> started;
    std::vector<TStarted> ended;
    std::vector<TWriteGate> gates;
    RecordingDriver driver;

private:
    QTemporaryDir dir_;
    trevok::TLanguage language_;
    QWidget parent_;
    QMenu file_, box_, view_;
    std::vector<std::function<void()>> listeners_;
};

}  // namespace trevok::ui::testing
