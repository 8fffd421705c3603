#include "cli/SiteBoxLink.h"

#include <QEventLoop>
#include <QTimer>
#include <optional>

#include "cli/CliSession.h"
#include "cli/ConsoleView.h"
#include "cli/OperationFailure.h"
#include "device/DeviceLink.h"
#include "device/FrameDescription.h"
#include "device/LineLoss.h"
#include "device/TraceComPort.h"
#include "device/qt/QtComPort.h"
#include "device/qt/QtDeviceSeams.h"
#include "operations/OperationRunner.h"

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
    TTraceComPort port;
    TAlignSetting setting;
    TConsoleView view{"", false, stderr};
    TDeviceLink link{setting, port, pause, timer, view, view, view};
    TOperationRunner runner{link, setting};
    std::string portName;
    std::optional<TBoxIdentity> identity;
    std::optional<TOperationResult> result;
    std::optional<std::string> failure;
    QEventLoop* loop = nullptr;
    bool idleExpired = false;

    explicit TImpl(TTraceComPort::Sink trace) : port(serial, std::move(trace)) {
        link.SetFrameReceivedDispatcher([this] {
            link.RunSequenceStep();
            Wake();
        });
        link.SetIdentityHandler([this](const TBoxIdentity& id) {
            identity = id;
            Wake();
        });
        serial.SetReceivedHandler([this] { link.OnBytes(); });
        serial.SetLostHandler([this](const std::string& text) {
            if (!failure) failure = text.empty() ? LostLineText() : text;
            link.PortLost(text);
            Wake();
        });
        timer.SetTimeoutHandler([this] { link.OnReplyTimeout(); });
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

    [[noreturn]] void Failed(const TOperationResult& r) const {
        // How far a write got is the site run's to say, with the other indices.
        const TWriteAccount none;
        const auto [code, message] =
            DescribeFailure(r, portName, DescribeCommand(port.LastSent()), &none);
        throw SiteBoxError(code, message, r);
    }
};

TSiteBoxLink::TSiteBoxLink(std::function<void(const std::string&)> trace)
    : impl_(std::make_unique<TImpl>(std::move(trace))) {}

TSiteBoxLink::~TSiteBoxLink() {
    try {
        Close();
    } catch (const std::exception&) {
        // Closing is best effort.
    }
}

TBoxIdentity TSiteBoxLink::Open(const std::string& port) {
    TImpl& m = *impl_;
    m.portName = port;
    m.view = TConsoleView(port, false, stderr);
    try {
        m.link.Open();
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
    return *m.identity;
}

TOperationResult TSiteBoxLink::Run(std::unique_ptr<TBoxOperation> op) {
    TImpl& m = *impl_;
    m.result.reset();
    const std::optional<TRefusal> refused =
        m.runner.Start(std::move(op), [&m](const TOperationResult& r) {
            m.result = r;
            m.Wake();
        });
    if (refused) throw SiteBoxError(kExitPort, "port " + m.portName + ": " + RefusalText(*refused));
    while (!m.result && !m.failure) m.Wait(0);
    if (!m.result) m.LostLine();
    if (!m.result->Succeeded()) m.Failed(*m.result);
    return *m.result;
}

void TSiteBoxLink::Close() {
    if (impl_->link.IsOpen()) impl_->link.Close();
}

}  // namespace trevok::cli
