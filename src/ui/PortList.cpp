/*
 * Fills the port combo box and turns the selected entry into a device path to open, starting the
 * emulated box when that entry is the simulator. Fill puts the simulator last and PortToOpen
 * recognises it by that position, so the two must change together.
 */
#include "ui/PortList.h"

#include <QSerialPortInfo>

#include "sim/PtyBoxServer.h"

namespace trevok::ui {

TPortList::TPortList(QComboBox* box) : box_(box) {}
TPortList::~TPortList() = default;

QStringList TPortList::SystemPorts() {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    return paths;
}

void TPortList::Fill(const QStringList& devicePaths) {
    box_->clear();
    box_->addItems(devicePaths);
    box_->addItem(SimulatorEntry());
    // The simulator's position, kept unless an adapter is found: with ttyS0, ttyUSB0 and ttyUSB1
    // the count is 4, and 3 gives way to 1.
    int preselect = box_->count() - 1;
    for (int i = 0; i < devicePaths.size(); ++i) {
        if (devicePaths[i].contains(QLatin1String("ttyUSB")) ||
            devicePaths[i].contains(QLatin1String("ttyACM"))) {
            preselect = i;
            break;
        }
    }
    box_->setCurrentIndex(preselect);
}

std::string TPortList::PortToOpen() {
    const int i = box_->currentIndex();
    if (i < 0) return {};
    // The last entry is the simulator; a real port could carry the same text.
    if (i != box_->count() - 1) return box_->itemText(i).toStdString();
    if (!simulator_) {
        auto server = std::make_unique<sim::PtyBoxServer>(simulatorBox_);
        server->Start();
        // Stored only after Start has returned, so a throw there leaves simulator_ empty and the
        // next call tries again.
        simulator_ = std::move(server);
    }
    return simulator_->SlavePath();
}

void TPortList::PortClosed() {
    if (simulator_) {
        simulator_->Stop();
        simulator_.reset();
    }
}

}  // namespace trevok::ui
