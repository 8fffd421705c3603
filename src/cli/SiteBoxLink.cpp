#include "cli/SiteBoxLink.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "cli/CliSession.h"
#include "cli/ConsoleView.h"
#include "device/DeviceLink.h"
#include "device/FrameDescription.h"
#include "device/TraceComPort.h"
#include "device/qt/QtComPort.h"
#include "device/qt/QtDeviceSeams.h"
#include "files/BoxBackup.h"
#include "files/SettingFile.h"

namespace trevok::cli {

namespace {

std::string Ms(int ms) { return std::to_string(ms) + " ms"; }

}  // namespace

struct TSiteBoxLink::TImpl {
    // An exception a slot caught ends the wait as a failure of the box.
    TSlotGuard guard{[this](const std::string& m) {
        if (!failure) failure = m;
        Wake();
    }};
    TQtComPort serial{guard};
    TSleepPause pause;
    TQtReplyTimer timer{guard};
    TTraceComPort port{serial, {}};
    TAlignSetting setting;
    TConsoleView view{"", false, stderr};
    TDeviceLink link{setting, port, pause, timer, view, view, view};
    std::string portName;
    std::optional<TBoxIdentity> identity;
    std::optional<TOperationOutcome> outcome;
    std::optional<std::string> failure;
    QEventLoop* loop = nullptr;
    bool idleExpired = false;

    TImpl() {
        link.SetFrameReceivedDispatcher([this] {
            link.RunSequenceStep();
            Wake();
        });
        link.SetOutcomeHandler([this](const TOperationOutcome& o) {
            outcome = o;
            Wake();
        });
        link.SetIdentityHandler([this](const TBoxIdentity& id) {
            identity = id;
            Wake();
        });
        serial.SetReceivedHandler([this] { link.ComPort1RxChar(); });
        serial.SetLostHandler([this](const std::string& text) {
            if (!failure) failure = text.empty() ? "the line went away" : text;
            link.PortLost(text);
            Wake();
        });
        timer.SetTimeoutHandler([this] { link.Timer1Timer(); });
    }

    ~TImpl() {
        serial.SetReceivedHandler({});
        serial.SetLostHandler({});
        timer.SetTimeoutHandler({});
    }

    void Wake() {
        if (loop) loop->quit();
    }

    void Wait(int idleMs) {
        idleExpired = false;
        QEventLoop here;
        QTimer idle;
        loop = &here;
        if (idleMs > 0) {
            idle.setSingleShot(true);
            idle.setTimerType(Qt::PreciseTimer);
            QObject::connect(&idle, &QTimer::timeout, &here, [this, &here] {
                idleExpired = true;
                here.quit();
            });
            idle.start(idleMs);
        }
        here.exec();
        loop = nullptr;
    }

    [[noreturn]] void LostLine() const {
        throw SiteBoxError(kExitPort, "lost the line to the box on " + portName + ": " + *failure);
    }

    // Selects the index, starts the operation and waits for its outcome.
    const Values& Run(int index, void (TDeviceLink::*start)(), const std::string& what) {
        if (!link.IsOpen())
            throw SiteBoxError(kExitPort, "cannot " + what + ": port " + portName + " is not open");
        outcome.reset();
        link.TntRadioButton1Click(index - 1);
        (link.*start)();
        while (!outcome && !failure) Wait(0);
        if (!outcome) LostLine();
        switch (outcome->Kind) {
            case TOutcomeKind::Done: return outcome->Values;
            case TOutcomeKind::TimedOut:
                throw SiteBoxError(kExitTimeout, "the box did not answer in time while trying to " +
                                                     what + " (no reply within " +
                                                     Ms(kReplyTimeoutMs) + " to " +
                                                     DescribeCommand(port.LastSent()) + ")");
            case TOutcomeKind::LineFailed:
                throw SiteBoxError(
                    kExitPort, "lost the line to the box on " + portName + ": " + outcome->Message);
            case TOutcomeKind::Superseded: break;
        }
        throw SiteBoxError(kExitPort, "cannot " + what + ": another operation cut into it");
    }
};

TSiteBoxLink::TSiteBoxLink() : impl_(std::make_unique<TImpl>()) {}

TSiteBoxLink::~TSiteBoxLink() {
    try {
        Close();
    } catch (const std::exception&) {
        // Closing is best effort.
    }
}

Identity TSiteBoxLink::Open(const std::string& port) {
    TImpl& m = *impl_;
    m.portName = port;
    m.view = TConsoleView(port, false, stderr);
    try {
        m.link.CNTBTNClick();
    } catch (const std::exception& e) {
        throw SiteBoxError(kExitPort, "cannot open port " + port + ": " + e.what());
    }
    if (!m.link.IsOpen()) throw SiteBoxError(kExitPort, "cannot open port " + port);
    // The window waits for these answers without limit; a site run must not hang on one box.
    m.idleExpired = false;
    while (!(m.identity && m.identity->Complete()) && !m.failure && !m.idleExpired)
        m.Wait(kReplyTimeoutMs);
    if (m.failure) m.LostLine();
    if (!m.identity || !m.identity->Complete())
        throw SiteBoxError(kExitTimeout, std::string("the box did not answer the ") +
                                             (m.identity ? "model" : "output resolution") +
                                             " query within " + Ms(kReplyTimeoutMs));
    Identity id;
    id.outputMode = m.identity->OutputMode.value_or(0);
    id.width = m.identity->Resolution.width;
    id.height = m.identity->Resolution.height;
    id.model = *m.identity->Model;
    id.singleOutput = m.identity->SingleOutput;
    return id;
}

Values TSiteBoxLink::Read(int index) {
    return impl_->Run(index, &TDeviceLink::ReadBtnClick, "read index " + std::to_string(index));
}

void TSiteBoxLink::Write(int index, const Values& values) {
    ApplySettingValues(std::vector<std::int32_t>(values.begin(), values.end()), impl_->setting);
    impl_->Run(index, &TDeviceLink::WriteBtnClick, "write index " + std::to_string(index));
}

std::string TSiteBoxLink::KeepSafetyCopy(int index) {
    Read(index);
    try {
        return SaveSafetyCopy(SafetyCopyDirectory(), impl_->setting, index, impl_->portName);
    } catch (const std::exception& e) {
        throw SiteBoxError(kExitFile, "cannot keep a safety copy of index " +
                                          std::to_string(index) +
                                          ", so it was not overwritten: " + e.what());
    }
}

void TSiteBoxLink::Close() {
    if (impl_->link.IsOpen()) impl_->link.CNTBTNClick();
}

}  // namespace trevok::cli
