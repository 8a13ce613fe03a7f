/*
 * Routes Unix signals into the Qt event loop: the handler only writes the signal's number as one
 * byte into a process-wide socket pair, made on the first watch call, and a socket notifier on the
 * reading end reads that byte and calls the stored callback.
 */
#include "UnixSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

int g_signalPipe[2] = {-1, -1};

// Only write and errno are touched, as a signal handler may only make async-signal-safe calls;
// errno is restored so the interrupted code keeps its own value.
void onSignal(int sig) {
    const char c = static_cast<char>(sig);
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

}  // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent) {}

UnixSignals::~UnixSignals() = default;

bool UnixSignals::watch(std::initializer_list<int> which, std::function<void(int)> received) {
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return false;
    ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
    m_received = std::move(received);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : which) ::sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        char sig = 0;
        if (::read(g_signalPipe[0], &sig, 1) == 1 && m_received) m_received(sig);
    });
    return true;
}
