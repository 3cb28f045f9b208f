#pragma once
// The terminal a command-line program runs in, on Unix and on Windows:
// whether a stream is a terminal, UTF-8 output, Ctrl+C.
#include <QObject>

#include <cstdio>

namespace Console {

// Whether the stream goes to a terminal (a console window on Windows).
bool isTerminal(std::FILE *stream);

// Readies stdout and stderr for UTF-8 text. A Windows console shows UTF-8 (its
// output code page is UTF-8 while the program runs); output redirected to a
// file or pipe is UTF-8 with "\n" line ends on every system. Nothing to do on
// Unix.
void useUtf8();

// For a window program on Windows, which has no console of its own: when it
// was started from a console, stdout and stderr that are not redirected go to
// that console (--help, --version, errors). Nothing to do elsewhere.
void attachToParentConsole();

// Ctrl+C (SIGINT and SIGTERM on Unix; Ctrl+C and Ctrl+Break in a Windows
// console) reported as interrupted() on the thread of this object, through
// its event loop. One at a time.
class Interrupts : public QObject {
    Q_OBJECT
public:
    explicit Interrupts(QObject *parent = nullptr);
    ~Interrupts() override;

signals:
    void interrupted();
};

} // namespace Console
