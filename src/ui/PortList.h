#pragma once
#include <QComboBox>
#include <QStringList>
#include <memory>
#include <string>

#include "sim/BoxEmulator.h"

namespace trevok::sim {
class PtyBoxServer;
}

namespace trevok::ui {

// The port list ComComboBox1: the machine's serial ports by device path, and one
// entry that runs the emulated box in-process on a pseudo-terminal.
class TPortList {
public:
    static QString SimulatorEntry() { return QStringLiteral("Simulator"); }

    explicit TPortList(QComboBox* box);
    ~TPortList();

    // Lists the given device paths and the simulator; the first USB or ACM adapter
    // is preselected, otherwise the simulator.
    void Fill(const QStringList& devicePaths);
    // The serial ports the system reports.
    static QStringList SystemPorts();

    // The device to open for the selected entry ("" when none is selected). For the
    // simulator entry this starts the emulated box and names its pseudo-terminal.
    std::string PortToOpen();
    // The port has been closed: a running simulator stops.
    void PortClosed();

    sim::PtyBoxServer* Simulator() { return simulator_.get(); }
    // The box the simulator entry starts with (output mode, model, memory).
    void SetSimulatorBox(const sim::BoxEmulator& box) { simulatorBox_ = box; }

private:
    QComboBox* box_;
    sim::BoxEmulator simulatorBox_;
    std::unique_ptr<sim::PtyBoxServer> simulator_;
};

}  // namespace trevok::ui
