#pragma once
// CSV as the traffic log and the plot's export write it: RFC 4180 (fields
// separated by commas, rows ended by CR LF, a field holding a comma, a quote,
// CR or LF put in quotes with its quotes doubled), UTF-8, a byte-order mark in
// front of the header so a spreadsheet shows Chinese text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Csv {

inline constexpr char Bom[] = "\xEF\xBB\xBF";

enum class Guard {
    None,    // the text as it is (numbers, so negative values stay numbers)
    Formula, // a text a spreadsheet would take for a formula (starting with
             // = + - @, a tab or a CR) gets a leading apostrophe
};

// One field as its bytes.
QByteArray field(QStringView text, Guard guard = Guard::None);

// Builds one row into `out`: fields are appended with their commas, end()
// adds the row's CR LF.
class Row {
public:
    explicit Row(QByteArray &out) : m_out(out) {}
    Row &text(QStringView text, Guard guard = Guard::Formula);
    Row &number(qint64 n);
    void end() { m_out += "\r\n"; }

private:
    void separate();
    QByteArray &m_out;
    bool m_first = true;
};

// A whole row of texts, CR LF included.
QByteArray row(const QStringList &fields, Guard guard = Guard::Formula);

} // namespace Csv
