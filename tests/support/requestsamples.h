#pragma once
// Values for the requests of the catalogue, as a user types them in the window
// or gives them to t3208ctl.
#include <QHash>
#include <QStringList>

namespace Samples {

// A value for every value of every request, other than the window's defaults.
inline const QHash<QString, QStringList> &samples() {
    static const QHash<QString, QStringList> s = {
        {QStringLiteral("set-address"), {QStringLiteral("1A")}},
        {QStringLiteral("set-baud"), {QStringLiteral("19200")}},
        {QStringLiteral("set-initial-speed"), {QStringLiteral("-70000")}},
        {QStringLiteral("set-max-speed"), {QStringLiteral("23456.5")}},
        {QStringLiteral("set-end-speed"), {QStringLiteral("&H7FFF")}},
        {QStringLiteral("set-acceleration"), {QStringLiteral("12abc")}},
        {QStringLiteral("set-deceleration"), {QStringLiteral("2147483647")}},
        {QStringLiteral("set-homing-speed"), {QStringLiteral("-1")}},
        {QStringLiteral("move"), {QStringLiteral("-70000")}},
        {QStringLiteral("move-24"), {QStringLiteral("1"), QStringLiteral("-1")}},
        {QStringLiteral("constant-run"), {QStringLiteral("20000")}},
        {QStringLiteral("constant-run-24"), {QStringLiteral("1"), QStringLiteral("16777217")}},
        {QStringLiteral("change-speed"), {QStringLiteral("5000")}},
        {QStringLiteral("home"), {QStringLiteral("A")}},
        {QStringLiteral("set-register-offset"), {QStringLiteral("65500")}},
        {QStringLiteral("io-download"),
         {QStringLiteral("00101"), QStringLiteral("31 04 00 00 27 10")}},
        {QStringLiteral("io-read"), {QStringLiteral("10001")}},
        {QStringLiteral("set-speed-factor"), {QStringLiteral("-3")}},
        {QStringLiteral("can-bit-rate"), {QStringLiteral("5K")}},
        {QStringLiteral("can-send"), {QStringLiteral("01 02 03 04 05 06 07")}},
    };
    return s;
}

} // namespace Samples
