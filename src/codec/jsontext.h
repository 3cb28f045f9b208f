#pragma once
// A JSON string literal: the text in double quotes, with quotes, backslashes
// and control characters escaped, as UTF-8. The settings file and
// t3208ctl's JSON lines write every string through it.
#include <QByteArray>
#include <QString>

namespace JsonText {
QByteArray quoted(const QString &s);
} // namespace JsonText
