#pragma once

#include "platform/Clipboard.h"

#include <QThread>

#include <memory>
#include <optional>

namespace datacontrol {
class Session;
}

// The clipboard of a Wayland session through the data-control protocol
// (ext_data_control_v1, else wlr_data_control_unstable_v1), which a clipboard
// manager may use without having the focus. Its own compositor connection
// runs on a worker thread of its own, independent of Qt's platform plugin:
// - reads are bounded to one second of silence, and the windows never wait
//   for them except in readText(), which waits at most that long;
// - a text a password manager marks as secret is withheld from reads;
// - when a source program exits and the compositor empties the clipboard,
//   the last text read (never a secret) is put back.
class DataControlClipboard : public Clipboard
{
    Q_OBJECT
public:
    /** Null when there is no Wayland compositor or it offers no data-control. */
    static std::unique_ptr<DataControlClipboard> open(QObject* parent = nullptr);
    /** Whether the session's compositor offers data-control, without keeping a connection. */
    static bool offered();
    ~DataControlClipboard() override;

    /** "ext_data_control_v1" or "wlr_data_control_unstable_v1". */
    QByteArray protocol() const;

    Read readText(Secrets secrets = Secrets::Withhold) override;
    void readTextAsync(std::function<void(const Read&)> done, Prepare prepare = {}) override;
    void setText(const QString& text) override;
    void clear() override;
    void clearAndSetText(const QString& text) override;
    // The compositor announces every new selection.
    bool notifiesChanges() const override { return true; }

private:
    DataControlClipboard(std::unique_ptr<datacontrol::Session> session, QObject* parent);
    void write(const QString& text, bool keepOtherFormats);

    datacontrol::Session* m_session = nullptr;
    QThread m_thread;
    // What the clipboard holds while the newest of our writes is its selection.
    std::optional<QString> m_own;
    quint64 m_generation = 0;
};
