#include "ui/frame/PortList.h"

#include <sys/stat.h>

#include <QAbstractItemView>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSerialPortInfo>
#include <mutex>

#include "device/DeviceSeams.h"
#include "device/PortName.h"
#include "sim/PtyBoxServer.h"

namespace trevok::ui {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kMissingRole = Qt::UserRole + 1;
const QString kSimulatorPath = QStringLiteral("sim:");
const QString kOtherPath = QStringLiteral("other:");

// A device server on the network cannot be looked at without connecting: it is listed as
// given, and Connect says whether it answers.
bool Exists(const QString& path) {
    if (IsNetworkPortName(path.toStdString())) return true;
    struct stat st {};
    return !path.isEmpty() && stat(path.toLocal8Bit().constData(), &st) == 0;
}

bool IsAdapter(const QString& path) {
    return path.contains(QLatin1String("ttyUSB")) || path.contains(QLatin1String("ttyACM"));
}

}  // namespace

TPortList::TPortList(QComboBox* box) : box_(box) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { RefreshIfChanged(); });
    connect(box_, &QComboBox::currentIndexChanged, this, [this] { ShowToolTip(); });
}

TPortList::~TPortList() = default;

std::vector<TPortInfo> TPortList::SystemPorts() {
    // The listing runs through libudev, whose hidden global state is not safe to use from two
    // threads at once; the window's first listing runs on a thread of its own.
    static std::mutex udev;
    const std::lock_guard lock(udev);
    std::vector<TPortInfo> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.systemLocation(), info.description(), info.serialNumber()});
    return ports;
}

QString TPortList::EntryText(const TPortInfo& port) {
    QString text = port.path;
    if (!port.description.isEmpty()) text += QStringLiteral("  ") + port.description;
    if (!port.serial.isEmpty()) text += QStringLiteral(" (") + port.serial + QLatin1Char(')');
    return text;
}

void TPortList::Fill(const QStringList& devicePaths) {
    std::vector<TPortInfo> ports;
    for (const QString& p : devicePaths) ports.push_back({p, {}, {}});
    Fill(ports);
}

void TPortList::Fill(const std::vector<TPortInfo>& ports) {
    Rebuild(ports, QString());
    int preselect = remembered_.isEmpty() ? -1 : box_->findData(remembered_, kPathRole);
    for (int i = 0; preselect < 0 && i < SimulatorIndex(); ++i)
        if (IsAdapter(PathAt(i))) preselect = i;
    if (preselect < 0) preselect = SimulatorIndex();
    box_->setCurrentIndex(preselect);
    lastRealIndex_ = preselect;
    preselected_ = PathAt(preselect);
    ShowToolTip();
}

void TPortList::FillFromSystem(const std::vector<TPortInfo>& ports) {
    const int current = box_->currentIndex();
    if (current >= 0 && PathAt(current) == preselected_) {
        Fill(ports);
    } else {
        Rebuild(ports, current >= 0 ? PathAt(current) : QString());
        if (box_->currentIndex() < 0) box_->setCurrentIndex(SimulatorIndex());
        ShowToolTip();
    }
    if (filled_) filled_();
}

// Entries put in by hand (tests, older callers) carry their path as their text only.
QString TPortList::PathAt(int index) const {
    const QVariant data = box_->itemData(index, kPathRole);
    return data.isValid() ? data.toString() : box_->itemText(index);
}

void TPortList::Rebuild(const std::vector<TPortInfo>& ports, const QString& keep) {
    const QSignalBlocker block(box_);
    box_->clear();
    QStringList listed;
    for (const TPortInfo& p : ports) {
        box_->addItem(EntryText(p), p.path);
        // The box is narrow: the whole path and the adapter where the pointer rests.
        box_->setItemData(
            box_->count() - 1,
            p.description.isEmpty() ? p.path : p.path + QLatin1Char('\n') + p.description,
            Qt::ToolTipRole);
        listed << p.path;
    }
    // Paths the system does not list (a pseudo-terminal, a by-id link) stay while they exist;
    // the selected one stays also when it went away, marked, so nothing picks another port
    // behind the user's back and Connect can say what is wrong with it.
    QStringList extra = given_;
    if (!remembered_.isEmpty()) extra << remembered_;
    const bool keepIsPort = !keep.isEmpty() && keep != kSimulatorPath && keep != kOtherPath;
    if (keepIsPort) extra << keep;
    for (const QString& path : extra) {
        if (listed.contains(path)) continue;
        const bool exists = Exists(path);
        if (!exists && path != keep) continue;
        box_->addItem(exists ? path : missingCaption_.arg(path), path);
        box_->setItemData(box_->count() - 1, path, Qt::ToolTipRole);
        box_->setItemData(box_->count() - 1, !exists, kMissingRole);
        listed << path;
    }
    box_->addItem(SimulatorEntry(), kSimulatorPath);
    box_->addItem(otherCaption_, kOtherPath);
    if (!keep.isEmpty()) {
        const int at = box_->findData(keep, kPathRole);
        box_->setCurrentIndex(at >= 0 ? at : -1);
    }
}

void TPortList::Follow(std::function<std::vector<TPortInfo>()> enumerate,
                       std::function<bool()> portIsOpen, std::function<QString()> askPath) {
    enumerate_ = std::move(enumerate);
    portIsOpen_ = std::move(portIsOpen);
    askPath_ = std::move(askPath);
    stamp_ = DeviceFoldersStamp();
    box_->installEventFilter(this);
    connect(box_, &QComboBox::activated, this, [this](int index) { OnActivated(index); });
    timer_.start();
}

void TPortList::Refresh() {
    if (!enumerate_ || (portIsOpen_ && portIsOpen_())) return;
    const int current = box_->currentIndex();
    const QString keep = current >= 0 ? PathAt(current) : QString();
    Rebuild(enumerate_(), keep);
    if (box_->currentIndex() < 0) box_->setCurrentIndex(SimulatorIndex());
    if (box_->currentIndex() != OtherIndex()) lastRealIndex_ = box_->currentIndex();
    ShowToolTip();
}

// Creating or removing a device node changes the modification time of its folder: one stat
// per folder a second instead of walking every tty of the system. Pseudo-terminals do not
// touch their folder, so the paths listed by hand are looked at one by one.
QString TPortList::DeviceFoldersStamp() const {
    QString stamp;
    auto add = [&stamp](const QString& path, bool withTime) {
        struct stat st {};
        if (stat(path.toLocal8Bit().constData(), &st) != 0)
            stamp += QStringLiteral("- ");
        else if (withTime)
            stamp += QString::number(st.st_mtim.tv_sec) + QLatin1Char('.') +
                     QString::number(st.st_mtim.tv_nsec) + QLatin1Char(' ');
        else
            stamp += QStringLiteral("+ ");
    };
    for (const QString& folder : watched_) add(folder, true);
    for (const QString& path : given_) add(path, false);
    if (!remembered_.isEmpty()) add(remembered_, false);
    return stamp;
}

void TPortList::RefreshIfChanged() {
    if (portIsOpen_ && portIsOpen_()) return;
    const QString stamp = DeviceFoldersStamp();
    if (stamp == stamp_) return;
    stamp_ = stamp;
    Refresh();
}

bool TPortList::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_) return QObject::eventFilter(watched, event);
    const auto type = event->type();
    const int key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
    const bool aKey = type == QEvent::KeyPress && key != Qt::Key_Tab && key != Qt::Key_Backtab;
    if (type == QEvent::MouseButtonPress || aKey) {
        Refresh();
        // The popup may be wider than the narrow box, so adapter names can be read. Set
        // here, not when the list changes: the popup is made only when first opened.
        box_->view()->setMinimumWidth(box_->view()->sizeHintForColumn(0) + 24);
    }
    // Keys and the wheel on the closed list only browse: landing on "Other port..." is no choice
    // of it, so its dialog waits for Enter there (or a click in the open list).
    if (aKey && (key == Qt::Key_Return || key == Qt::Key_Enter) && OtherIndex() >= 0 &&
        box_->currentIndex() == OtherIndex()) {
        OnActivated(OtherIndex());
        return true;
    }
    if (aKey || type == QEvent::Wheel) {
        browsing_ = true;
        struct EndBrowsing {
            bool& flag;
            ~EndBrowsing() { flag = false; }
        } end{browsing_};
        return static_cast<QObject*>(box_)->event(event);
    }
    return QObject::eventFilter(watched, event);
}

void TPortList::OnActivated(int index) {
    if (index != OtherIndex()) {
        lastRealIndex_ = index;
        ShowToolTip();
        return;
    }
    if (browsing_) return;
    const QString path = askPath_ ? askPath_().trimmed() : QString();
    if (path.isEmpty()) {
        box_->setCurrentIndex(lastRealIndex_ >= 0 && lastRealIndex_ < OtherIndex()
                                  ? lastRealIndex_
                                  : SimulatorIndex());
        return;
    }
    AddGivenPort(path);
}

void TPortList::AddGivenPort(const QString& path) {
    if (!given_.contains(path)) given_ << path;
    std::vector<TPortInfo> ports = enumerate_ ? enumerate_() : std::vector<TPortInfo>{};
    // Listed also when it is not there (yet), so Connect can name what is wrong with it.
    Rebuild(ports, path);
    lastRealIndex_ = box_->currentIndex();
    ShowToolTip();
}

void TPortList::ShowToolTip() {
    box_->setToolTip(box_->itemData(box_->currentIndex(), Qt::ToolTipRole).toString());
}

void TPortList::SetMissingCaption(const QString& caption) {
    missingCaption_ = caption;
    for (int i = 0; i < box_->count(); ++i)
        if (box_->itemData(i, kMissingRole).toBool())
            box_->setItemText(i, missingCaption_.arg(PathAt(i)));
}

void TPortList::SetOtherPortCaption(const QString& caption) {
    otherCaption_ = caption;
    if (OtherIndex() >= 0) box_->setItemText(OtherIndex(), caption);
}

int TPortList::SimulatorIndex() const { return box_->findData(kSimulatorPath, kPathRole); }
int TPortList::OtherIndex() const { return box_->findData(kOtherPath, kPathRole); }

bool TPortList::SimulatorSelected() const {
    return box_->currentIndex() >= 0 && box_->currentIndex() == SimulatorIndex();
}

QString TPortList::SelectedPath() const {
    const int i = box_->currentIndex();
    if (i < 0 || i == OtherIndex()) return {};
    if (i == SimulatorIndex()) return SimulatorEntry();
    return PathAt(i);
}

std::string TPortList::PortToOpen() {
    const int i = box_->currentIndex();
    if (i < 0 || i == OtherIndex()) return {};
    if (i != SimulatorIndex()) return PathAt(i).toStdString();
    if (!simulator_) {
        auto server = std::make_unique<sim::PtyBoxServer>(simulatorBox_);
        // Said as a port that would not open: the connect reports it and changes nothing.
        if (const TStatus started = server->Start(); !started)
            throw PortError(started.Error().text);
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
