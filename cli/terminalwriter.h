#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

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
    // A stop was asked: from here on no line waits for the reader, whose wake-up may already
    // have been taken; what would go past the limit is left out and counted.
    void stopWaiting() { m_stopped = true; }
    // The line written where the reader takes lines again after some were left out.
    void setLeftOutNote(const std::function<QString(qint64 lines)> &note) { m_leftOutNote = note; }
    // Lines left out for a reader that did not take them; not those of a reader that went.
    qint64 linesLeftOut() const { return m_linesLeftOut; }
    // The lines of one event-loop turn go out together, at its end or once 64 KiB wait: one
    // write for many short lines instead of one each. The program's own messages on
    // standard error write what waits first (writeBatched()), so they keep their place.
    void setBatched(bool batched);
    static void writeBatched();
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
    // False when the bytes, holding that many lines, were left out.
    bool write(const QByteArray &bytes, qsizetype lines);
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
    bool m_stopped = false; // a stop was asked, or a signal woke a stalled write
    qint64 m_linesLeftOut = 0;
    qint64 m_linesNotNoted = 0; // left out since the last note
    std::function<QString(qint64)> m_leftOutNote;
    qsizetype m_chunk = 4096; // what one write takes without blocking once poll says so
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QTimer> m_turnEnd; // set while batched
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
