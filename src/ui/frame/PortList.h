#pragma once
#include <QComboBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/BoxEmulator.h"

namespace trevok::sim {
class PtyBoxServer;
}

namespace trevok::ui {

// A serial port as the system reports it.
struct TPortInfo {
    QString path;         // what Connect opens
    QString description;  // the adapter's product text, if the system knows it
    QString serial;       // the adapter's serial number, if the system knows it
};

// The port list ComComboBox1: the machine's serial ports (path, adapter, serial number),
// paths the user gave and the remembered port while they exist, then "Simulator", which
// runs the emulated box in-process on a pseudo-terminal, then "Other port...", which asks
// for a path. While no port is open the list follows the system: when it is opened and
// whenever the device folders change (looked at about once a second).
class TPortList : public QObject {
public:
    static QString SimulatorEntry() { return QStringLiteral("Simulator"); }

    explicit TPortList(QComboBox* box);
    ~TPortList() override;

    // Lists the given ports and the simulator; the remembered port when it is listed, else
    // the first USB or ACM adapter, else the simulator is preselected.
    void Fill(const QStringList& devicePaths);
    void Fill(const std::vector<TPortInfo>& ports);
    // The system's answer to a listing started with the window: the preselection rules apply
    // again unless the selection was changed meanwhile, which then stays.
    void FillFromSystem(const std::vector<TPortInfo>& ports);
    // Told after every FillFromSystem (the start-up benchmark waits for the first).
    void SetFilledFromSystem(std::function<void()> filled) { filled_ = std::move(filled); }
    // The serial ports the system reports.
    static std::vector<TPortInfo> SystemPorts();
    static QString EntryText(const TPortInfo& port);

    // Keeps the list in step with the system from now on: refreshes use `enumerate`, never
    // while `portIsOpen` says a line is open. `askPath` runs for "Other port..." and gives
    // the path typed ("" when cancelled).
    void Follow(std::function<std::vector<TPortInfo>()> enumerate, std::function<bool()> portIsOpen,
                std::function<QString()> askPath);
    // Lists the system's ports again, keeping the selection when its port is still there.
    void Refresh();
    // Looks at the device folders and refreshes when they changed; the timer's work.
    void RefreshIfChanged();

    // The folders whose changes make the list look again (the device folders by default).
    void SetWatchedFolders(const QStringList& folders) { watched_ = folders; }

    // The last port that connected: listed while it exists, preselected by Fill.
    void SetRememberedPort(const QString& path) { remembered_ = path; }
    // A path the user gave: listed (while it exists) and selected.
    void AddGivenPort(const QString& path);
    // The caption of the "Other port..." entry.
    void SetOtherPortCaption(const QString& caption);
    // How a path that does not exist (any more) is listed; %1 is the path.
    void SetMissingCaption(const QString& caption);

    // The device to open for the selected entry ("" when none is selected). For the
    // simulator entry this starts the emulated box and names its pseudo-terminal.
    std::string PortToOpen();
    // The path of the selected entry as the user knows it ("Simulator" for the simulator).
    QString SelectedPath() const;
    bool SimulatorSelected() const;
    // The port has been closed: a running simulator stops.
    void PortClosed();

    sim::PtyBoxServer* Simulator() { return simulator_.get(); }
    // The box the simulator entry starts with (output mode, model, memory).
    void SetSimulatorBox(const sim::BoxEmulator& box) { simulatorBox_ = box; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(const std::vector<TPortInfo>& ports, const QString& keep);
    void OnActivated(int index);
    int SimulatorIndex() const;
    QString PathAt(int index) const;
    int OtherIndex() const;
    QString DeviceFoldersStamp() const;
    void ShowToolTip();

    QComboBox* box_;
    sim::BoxEmulator simulatorBox_;
    std::unique_ptr<sim::PtyBoxServer> simulator_;
    std::function<std::vector<TPortInfo>()> enumerate_;
    std::function<bool()> portIsOpen_;
    std::function<QString()> askPath_;
    std::function<void()> filled_;
    QStringList given_;
    QString remembered_;
    QString otherCaption_ = QStringLiteral("Other port...");
    QString missingCaption_ = QStringLiteral("%1 (not found)");
    bool browsing_ = false;  // a key or the wheel moves through the closed list
    QString stamp_;
    QStringList watched_ = {QStringLiteral("/dev"), QStringLiteral("/dev/serial/by-id")};
    int lastRealIndex_ = -1;
    QString preselected_;
    QTimer timer_;
};

}  // namespace trevok::ui
