#pragma once

#include <QObject>
#include <functional>
#include <initializer_list>
#include <memory>

class QSocketNotifier;

// Unix signals handled on the Qt event loop, for the programs that run until they are told to stop
// (m852-sim, field-console-agent). The handler does nothing but write the signal's number into a
// socket pair; its reading end calls `received` from the event loop. SIGPIPE is ignored. One per
// process.
class UnixSignals : public QObject {
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;
    UnixSignals(const UnixSignals&) = delete;
    UnixSignals& operator=(const UnixSignals&) = delete;

    // Catches the signals `which` (system calls restarted after them). False when the socket pair
    // cannot be made (errno tells why).
    bool watch(std::initializer_list<int> which, std::function<void(int)> received);

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(int)> m_received;
};
