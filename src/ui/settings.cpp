// What the window remembers between runs: read once by the program before the
// window is shown, and each choice written when the user makes it; the plot's
// place whenever the user moves it (watchdock.cpp).
#include "ui/settings.h"
#include "ui/frmmain.h"
#include "ui/watchdock.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace {
// The watch's ticked codes as they are stored: two hex digits each.
QStringList codeTexts(const QList<quint8> &codes) {
    QStringList out;
    for (const quint8 code : codes)
        out << QStringLiteral("%1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
    return out;
}
} // namespace

void FrmMain::restoreSettings(QSettings &settings) {
    // A place on a screen that is gone is moved onto one that exists.
    const QByteArray geometry = settings.value(SettingsKey::Geometry).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        m_restoredGeometry = geometry;

    // A folder that was removed since is forgotten: the dialogs then open
    // where the system's dialog opens by default.
    const QString folder = settings.value(SettingsKey::ListFolder).toString();
    if (!folder.isEmpty() && QDir(folder).exists())
        setListFolder(folder);

    setAutoReconnect(settings.value(SettingsKey::AutoReconnect, true).toBool());
    const int stamps = settings.value(SettingsKey::Timestamps, 0).toInt();
    if (stamps >= int(Timestamps::None) && stamps <= int(Timestamps::Interval))
        setTimestamps(Timestamps(stamps));
    const QString logs = settings.value(SettingsKey::LogFolder).toString();
    if (!logs.isEmpty() && QDir(logs).exists())
        setLogFolder(logs);
    if (settings.contains(SettingsKey::WatchCodes)) {
        QList<quint8> codes;
        for (const QString &hex : settings.value(SettingsKey::WatchCodes).toStringList()) {
            bool ok = false;
            const uint code = hex.toUInt(&ok, 16);
            if (ok && code <= 0xFF)
                codes << quint8(code);
        }
        setWatchCodes(codes);
    }
    // The interval box keeps a stored value within 10..65535.
    if (const QVariant ms = settings.value(SettingsKey::WatchInterval); ms.isValid())
        setWatchInterval(ms.toInt());
    m_watchDock->rememberPlace(settings);
}

void FrmMain::saveSettings(QSettings &settings) const {
    settings.setValue(SettingsKey::Geometry, saveGeometry());
    if (listFolder().isEmpty())
        settings.remove(SettingsKey::ListFolder);
    else
        settings.setValue(SettingsKey::ListFolder, listFolder());
    settings.setValue(SettingsKey::AutoReconnect, autoReconnect());
    settings.setValue(SettingsKey::Timestamps, int(timestamps()));
    settings.setValue(SettingsKey::LogFolder, logFolder());
    settings.setValue(SettingsKey::WatchCodes, codeTexts(watchCodes()));
    settings.setValue(SettingsKey::WatchInterval, watchInterval());
    settings.setValue(SettingsKey::PlotPlace, m_watchDock->placeState());
}

void FrmMain::keepSettings(QSettings *settings) {
    m_kept = settings;
    if (!m_kept)
        return;
    // The size and place once the user has stopped moving the window, when
    // it closes, and when the program quits without closing it.
    m_geometryKeep.setSingleShot(true);
    m_geometryKeep.setInterval(500);
    connect(&m_geometryKeep, &QTimer::timeout, this, &FrmMain::keepGeometry, Qt::UniqueConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &FrmMain::keepGeometry,
            Qt::UniqueConnection);
}

void FrmMain::keep(QLatin1StringView key, const QVariant &value) {
    if (!m_kept)
        return;
    if (value.isNull())
        m_kept->remove(key);
    else
        m_kept->setValue(key, value);
    // On disk at once: a window that is killed keeps the choices made in it.
    m_kept->sync();
}

void FrmMain::keepGeometry() {
    m_geometryKeep.stop();
    if (isVisible())
        keep(SettingsKey::Geometry, saveGeometry());
}

void FrmMain::keepWatchChoices() {
    keep(SettingsKey::WatchCodes, codeTexts(watchCodes()));
    keep(SettingsKey::WatchInterval, watchInterval());
}

void FrmMain::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    if (m_kept && isVisible())
        m_geometryKeep.start();
}

void FrmMain::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    if (m_kept && isVisible())
        m_geometryKeep.start();
}

void FrmMain::closeEvent(QCloseEvent *event) {
    keepGeometry();
    QMainWindow::closeEvent(event);
}
