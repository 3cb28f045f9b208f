#pragma once
// Reads a controller's settings, or writes a file's settings onto it with
// every write read back, over one session. The job lives on the session's
// thread and takes the session's records directly: one request at a time,
// each waiting for its reply (or the time-out) before the next goes out, so
// a read costs the line time of its requests and replies and nothing more.
//
// Requests go in the controller's own form (never the register form), each
// framed as the protocol mode says, except the rule download, which goes in
// RTU form as the download button sends it, to the same address as every
// other request.
//
// A write reads the chosen settings first and writes only those that differ.
// After each write the matching query is sent and its value compared; every
// setting ends as one of the endings below. A refused write does not stop
// the others. The address and the baud rate are written last, the address
// first: after a change of address the controller is asked at its new
// address (then, failing that, at the old one); after a change of baud rate
// the line is set to the new rate and the controller asked there (then,
// failing that, back at the old rate).
#include "codec/framing.h"
#include "commands/controllersettings.h"
#include "link/record.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class Session;

class SettingsJob : public QObject {
    Q_OBJECT
public:
    enum class Ending {
        Pending,     // not reached (cancelled, the line lost)
        Read,        // read: the controller answered with its value
        Unchanged,   // write: the controller holds the file's value already
        Written,     // written and read back equal
        Refused,     // the controller answered the write with an error reply
        DidNotStick, // acknowledged, but the value read back differs
        NoReply,     // no reply (to the query, the write or its read-back)
        NotAsked,    // write: differs, not written (address or baud without leave, a
                     // baud code outside the rate table, a dry run)
    };
    static QString endingName(Ending e); // "unchanged", "written", "refused", ...

    struct Outcome {
        Ending ending = Ending::Pending;
        std::optional<QByteArray> controller; // the value read (before a write)
        std::optional<QByteArray> after;      // the value read back after the write
        quint8 error = 0;                     // Refused: the error reply's code
    };

    struct Target {
        quint8 address = 1;
        Framing::Protocol mode = Framing::Protocol::Rtu;
        int timeoutMs = 500;
        bool echoLine = false; // the line echoes each request (two-wire RS-485)
    };

    struct WriteOptions {
        bool withAddress = false;
        bool withBaud = false;
        bool dryRun = false;
    };

    // Where the controller answers after the job (the address and rate it
    // answered at last); unknown when it answered nowhere the job looked.
    struct Whereabouts {
        bool known = true;
        quint8 address = 1;
        qint32 baud = 0;
    };

    // `session` (not owned) must live on this object's thread.
    explicit SettingsJob(Session *session, QObject *parent = nullptr);
    ~SettingsJob() override;

    // Reads the settings at `which` (indices of ControllerSettings::all()),
    // in that order.
    void read(const Target &t, const QList<int> &which);
    // Reads, then writes `want` where it differs, for the settings at `which`.
    void write(const Target &t, const ControllerSettings::Values &want, const QList<int> &which,
               const WriteOptions &options);
    // Stops after the request in flight (its reply is not waited for).
    void cancel();

    bool busy() const { return m_busy; }
    const QList<Outcome> &outcomes() const { return m_outcomes; } // one per setting, by index
    const Whereabouts &whereabouts() const { return m_where; }
    bool cancelled() const { return m_cancelled; }
    // Requests sent so far, and the number the job plans in all (it grows
    // when a write finds differences).
    int done() const { return m_done; }
    int planned() const { return m_planned; }

signals:
    // A setting's outcome changed (read, written, ...).
    void settingDone(int index, const SettingsJob::Outcome &outcome);
    void progress(int done, int planned);
    // The job ended (all done, cancelled or the line lost).
    void finished();
    // The same, with where the controller answers; for readers on another thread.
    void ended(const SettingsJob::Whereabouts &where, bool cancelled);

private:
    struct Step {
        QByteArray frame;
        quint8 address = 0;
        quint8 code = 0;
        bool echoSeen = false;
        // The reply's message (no checksum); nullopt for no reply; `error` set
        // for an error reply.
        std::function<void(const std::optional<QByteArray> &message, std::optional<quint8> error)>
            then;
    };
    void begin(const Target &t, const QList<int> &which);
    QByteArray request(quint8 address, quint8 code, const QByteArray &data) const;
    // The query of setting `index` at `address`; `then` gets its value (nullopt
    // for none) and whether anything answered. Planned steps go at the end of
    // the queue, a read-back after a write at its front.
    Step queryStep(int index, quint8 address,
                   std::function<void(std::optional<QByteArray> value, bool answered)> then);
    void next();
    void onRecord(const Records::Record &r);
    void timedOut();
    void planWrites();
    void writeOne(int index);
    void writeAddress(int index);
    void writeBaud(int index);
    // After a write of the address or the rate whose read-back found nothing
    // where it should now be: setting `index` asked once more at `address`,
    // where the controller was. Found there, the write did not stick and
    // `stayed` records where it is; not found, the controller is lost.
    void askWhereItWas(int index, quint8 address, std::function<void()> stayed);
    // Setting `index` ends without a reply, and where the controller
    // answers is no longer known.
    void lost(int index);
    void end();

    Session *m_session;
    Target m_target;
    WriteOptions m_options;
    ControllerSettings::Values m_want;
    QList<int> m_which;
    QList<Outcome> m_outcomes;
    QList<Step> m_queue;
    std::optional<Step> m_current;
    QTimer m_timeout;
    Whereabouts m_where;
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_writing = false;
    int m_done = 0;
    int m_planned = 0;
};

Q_DECLARE_METATYPE(SettingsJob::Outcome)
Q_DECLARE_METATYPE(SettingsJob::Whereabouts)
