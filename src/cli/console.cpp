/*
 * Carries out the console helpers twice, once for Windows and once for Unix, each branch defining
 * the same functions. Ctrl+C reaches an Interrupts object through its event loop. On Windows the
 * system calls the handler on a thread of its own, and that handler posts interrupted() to the
 * object held in s_interrupts. On Unix the signal handler writes one byte into a socket pair, and
 * a QSocketNotifier on the object's thread reads the byte and emits interrupted().
 */
#include "cli/console.h"

#include <QMetaObject>

#include <atomic>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace Console {

namespace {
// Atomic because the Windows handler reads it from the system's thread. The constructor sets it
// and the destructor clears it, so an event that comes while it is null is taken but goes nowhere.
std::atomic<Interrupts *> s_interrupts{nullptr};
} // namespace

#ifdef Q_OS_WIN

namespace {

// The console's output code page before useUtf8 changed it; 0 means it was never changed, so
// restoreOutputCp leaves the console alone.
UINT s_savedOutputCp = 0;

void restoreOutputCp() {
    if (s_savedOutputCp)
        ::SetConsoleOutputCP(s_savedOutputCp);
}

// Runs on a thread of the system's own: hands the event over to the event loop.
BOOL WINAPI onConsoleEvent(DWORD event) {
    // Any other console event, such as closing the window, returns FALSE and goes on to the next
    // handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (Interrupts *i = s_interrupts.load())
        QMetaObject::invokeMethod(i, &Interrupts::interrupted, Qt::QueuedConnection);
    // TRUE marks the event as handled, so the default handler does not end the process; the
    // program ends through interrupted() instead.
    return TRUE;
}

bool isConsoleHandle(HANDLE h) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console handle, so a file or pipe handle yields false.
    return h && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

} // namespace

bool isTerminal(std::FILE *stream) {
    return isConsoleHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))));
}

void useUtf8() {
    bool console = false;
    for (std::FILE *stream : {stdout, stderr}) {
        if (isTerminal(stream))
            console = true;
        else // the bytes as written: no "\r\n" for "\n"
            _setmode(_fileno(stream), _O_BINARY);
    }
    // The code page is saved only on the first call that finds a console, and it is put back at
    // exit.
    if (console && !s_savedOutputCp) {
        s_savedOutputCp = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
        std::atexit(restoreOutputCp);
    }
}

void attachToParentConsole() {
    const auto unset = [](DWORD which) {
        const HANDLE h = ::GetStdHandle(which);
        return !h || h == INVALID_HANDLE_VALUE;
    };
    // Only a stream that has no handle is reopened on the parent console; a redirected stream
    // keeps its file or pipe.
    const bool out = unset(STD_OUTPUT_HANDLE), err = unset(STD_ERROR_HANDLE);
    if (!out && !err)
        return; // both redirected: nothing to attach
    if (!::AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from the desktop
    if (out)
        std::freopen("CONOUT$", "w", stdout);
    if (err)
        std::freopen("CONOUT$", "w", stderr);
}

Interrupts::Interrupts(QObject *parent) : QObject(parent) {
    s_interrupts.store(this);
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

Interrupts::~Interrupts() {
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    s_interrupts.store(nullptr);
}

#else

namespace {

// The self-pipe of Ctrl+C: the handler writes a byte, the event loop reads it.
int s_pipe[2] = {-1, -1};

// A signal handler may call write(); this one only wakes the notifier, and the byte's value is
// never used.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(s_pipe[0], &byte, 1);
}

} // namespace

bool isTerminal(std::FILE *stream) {
    return ::isatty(::fileno(stream));
}

void useUtf8() {}

void attachToParentConsole() {}

Interrupts::Interrupts(QObject *parent) : QObject(parent) {
    s_interrupts.store(this);
    // The socket pair is made once and shared. If it cannot be made, no handler is installed and
    // Ctrl+C keeps its default action.
    if (s_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, s_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_pipe[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(s_pipe[1], &byte, 1);
        emit interrupted();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume, rather than fail with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
}

Interrupts::~Interrupts() {
    s_interrupts.store(nullptr);
}

#endif

} // namespace Console
