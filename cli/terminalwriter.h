#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <memory>

class QSocketNotifier;

namespace VessanZULManagerPlugin {
namespace Internal {

// The run's lines on a terminal or into a pipe or file. On a terminal they are coloured by
// kind, as the log window shows them, and one line of progress is kept below them; elsewhere
// they are plain, without a single escape code. Control characters in the text (remote
// output) never reach the terminal as such: they are shown as \xNN.
class TerminalWriter final
{
public:
    // The log window's line kinds, with the same values.
    enum LineKind : int { Title = 0, Info = 1, Error = 2, Success = 3 };

    // Writes to the file descriptor, which it does not own. Colour and progress only when it
    // is a terminal (not TERM=dumb); colour not when NO_COLOR is set.
    explicit TerminalWriter(int fd);
    // What is still held is written (see drain()).
    ~TerminalWriter();

    TerminalWriter(const TerminalWriter &) = delete;
    TerminalWriter &operator=(const TerminalWriter &) = delete;

    bool isTerminal() const { return m_terminal; }
    bool isColoured() const { return m_coloured; }

    // One log entry; line breaks in it start further lines of the same kind. A kind outside
    // 0..3 is dropped, as the log window drops it.
    void line(int kind, const QString &text);
    // Bytes as they are (a JSON line), in turn with the lines.
    void plain(const QByteArray &bytes);
    // Replaces the progress line (terminals only); an empty text removes it.
    void progress(const QString &text);
    // The run has ended: the progress line goes.
    void finished();

    // A reader that stops reading must not hold up the program: what it does not take is
    // held (written from the event loop as it takes more), and only past a limit does a
    // line wait for it, and then only until this descriptor is readable (a signal arrived).
    void setWakeDescriptor(int fd) { m_wakeFd = fd; }
    // Waits until everything held is written, a signal arrives or limitMs (-1: no limit)
    // is over; what is left then is given up.
    void drain(int limitMs);

    // The text with every control character (C0 but tab, DEL, C1) written out as \xNN or
    // \u00NN, line feeds included; for a terminal also what makes a line read otherwise
    // (bidirectional controls, line separators, invisible characters), as \uNNNN.
    static QString visible(QStringView text, bool terminal = false);

private:
    void clearProgress();
    void showProgress();
    void write(const QByteArray &bytes);
    // False when the wake descriptor ended the wait.
    bool flush(int timeoutMs);
    void watchWritable();
    int terminalColumns() const;

    int m_fd;
    bool m_terminal = false;
    bool m_coloured = false;
    bool m_progressShown = false;
    bool m_broken = false; // the reader has gone (EPIPE and the like); nothing more is written
    QString m_progress;
    int m_wakeFd = -1;
    bool m_stopped = false; // woken by a signal while the output stalled
    qsizetype m_chunk = 4096; // what one write takes without blocking once poll says so
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_writable;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
